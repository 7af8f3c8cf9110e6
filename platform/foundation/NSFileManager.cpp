#include "NSFileManager.h"

#include "Device.h"
#include "FileIO.h"
#include "NSData.h"
#include "NSString.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using objc::Strong;

OBJC_CLASS_DEFINE(NSFileManager, objc::NSObject)

namespace {
bool existsAt(objc::Object* self, objc::SEL, objc::Object* path) {
    NSString* p = objc::cast<NSString>(path);
    return p && static_cast<NSFileManager*>(self)->fileExistsAtPath(p->str());
}
// The error argument is ignored; failure shows only in the result.
bool removeAt(objc::Object* self, objc::SEL, objc::Object* path, objc::Object*) {
    NSString* p = objc::cast<NSString>(path);
    return p && static_cast<NSFileManager*>(self)->removeItemAtPath(p->str());
}

// Removes a folder's content below an open descriptor, then the folder; no links followed.
bool removeTree(int parent, const char* name) {
    foundation::UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return ::unlinkat(parent, name, 0) == 0;
    const int fd = folder.get();
    foundation::DirStream d = foundation::openDirStream(std::move(folder));
    if (!d) return false;
    bool ok = true;
    while (dirent* e = ::readdir(d.get())) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) ok = removeTree(fd, e->d_name) && ok;
        else ok = ::unlinkat(fd, e->d_name, 0) == 0 && ok;
    }
    d.reset();
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}
} // namespace

void NSFileManager::registerMethods(objc::ClassBuilder<NSFileManager>& b) {
    b.function("fileExistsAtPath:", &existsAt);
    b.function("removeItemAtPath:error:", &removeAt);
    b.classMethod(
        "defaultManager", +[](objc::Object*, objc::SEL) { return Strong<objc::Object>(NSFileManager::defaultManager()); });
    // Attributes are not applied: folders are made 0755 as every folder of the device.
    b.function(
        "createDirectoryAtPath:withIntermediateDirectories:attributes:error:",
        +[](objc::Object* self, objc::SEL, objc::Object* path, bool intermediate, objc::Object*, Strong<objc::Object>*) {
            auto* p = objc::cast<NSString>(path);
            return p && static_cast<NSFileManager*>(self)->createDirectoryAtPath(p->str(), intermediate);
        });
}

NSFileManager* NSFileManager::defaultManager() {
    // Leaking the only reference keeps the manager valid even while other static objects are
    // destroyed at exit.
    static NSFileManager* const shared = objc::make<NSFileManager>().leak();
    return shared;
}

// The entry itself (a last link not followed), reached without leaving the device root.
bool NSFileManager::fileExistsAtPath(std::string_view devicePath) const {
    if (devicePath.empty()) return false;
    device::Location at(devicePath);
    return foundation::UniqueFd(at.open(O_PATH | O_NOFOLLOW | O_CLOEXEC)).valid();
}

bool NSFileManager::fileExistsAtPath(std::string_view devicePath, bool* isDirectory) const {
    if (isDirectory) *isDirectory = false;
    if (devicePath.empty()) return false;
    device::Location at(devicePath);
    foundation::UniqueFd fd(at.open(O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return false;
    struct stat st;
    const bool ok = ::fstat(fd.get(), &st) == 0;
    if (ok && isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return ok;
}

bool NSFileManager::createDirectoryAtPath(std::string_view devicePath, bool withIntermediateDirectories) {
    if (devicePath.empty()) return false;
    // Each folder is made in its parent as reached inside the device root, and
    // looked at as the walk finds it (links followed inside the root).
    auto make = [](std::string_view folder) {
        device::Location at(folder);
        if (::mkdirat(at.parent(), at.name(), 0755) != 0) return false;
        ::fchmodat(at.parent(), at.name(), 0755, 0); // exact mode whatever the umask
        return true;
    };
    auto isFolder = [](std::string_view folder, bool* exists) {
        device::Location at(folder);
        foundation::UniqueFd fd(at.open(O_PATH | O_CLOEXEC));
        *exists = fd.valid();
        if (!fd) return false;
        struct stat st;
        return ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    std::string p(devicePath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!withIntermediateDirectories) return make(p);
    // A root that does not exist yet is made first, as the host folders it names.
    if (p[0] == '/' && device::rootDescriptor() < 0) {
        const std::string& root = device::root();
        for (size_t i = 1; i <= root.size(); ++i)
            if (i == root.size() || root[i] == '/') ::mkdir(root.substr(0, i).c_str(), 0755);
    }
    bool exists = false;
    if (isFolder(p, &exists)) return true;
    if (exists) return false;
    // Create each missing ancestor from the top down.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        std::string prefix = p.substr(0, i);
        if (isFolder(prefix, &exists)) continue;
        if (exists) return false;
        if (!make(prefix) && errno != EEXIST) return false;
    }
    return isFolder(p, &exists);
}

bool NSFileManager::removeItemAtPath(std::string_view devicePath) {
    if (devicePath.empty()) return false;
    device::Location at(devicePath);
    struct stat st;
    if (::fstatat(at.parent(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(at.parent(), at.name(), 0) == 0;
    return removeTree(at.parent(), at.name());
}

Strong<NSData> NSFileManager::contentsAtPath(std::string_view devicePath) const {
    return NSData::dataWithContentsOfFile(devicePath);
}

bool NSFileManager::createFileAtPath(std::string_view devicePath, const NSData* data) {
    if (devicePath.empty()) return false;
    std::span<const unsigned char> bytes;
    if (data) bytes = data->span();
    device::Location at(devicePath);
    return fileio::writeFileAtomicallyAt(at.parent(), at.name(), bytes);
}

std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(std::string_view devicePath) const {
    std::vector<std::string> names;
    device::Location at(devicePath);
    foundation::DirStream d =
        foundation::openDirStream(foundation::UniqueFd(at.open(O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)));
    if (!d) return names;
    while (dirent* e = ::readdir(d.get())) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    d.reset();
    std::sort(names.begin(), names.end());
    return names;
}
