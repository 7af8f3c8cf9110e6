#include "NSBundle.h"

#include "Device.h"
#include "FileIO.h"
#include "NSDictionary.h"
#include "NSFileManager.h"
#include "NSString.h"
#include "PropertyList.h"
#include "UniqueFd.h"

#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

using objc::Object;
using objc::Strong;

const std::string kCFBundleNameKey = "CFBundleName";
const std::string kCFBundleIdentifierKey = "CFBundleIdentifier";

OBJC_CLASS_DEFINE(NSBundle, objc::NSObject)

namespace {

Strong<Object> infoValue(Object* self, objc::SEL, Object* key) {
    NSString* k = objc::cast<NSString>(key);
    return k ? static_cast<NSBundle*>(self)->objectForInfoDictionaryKey(k->str()) : nullptr;
}

Strong<Object> localized(Object* self, objc::SEL, Object* key, Object* value, Object* table) {
    NSString* k = objc::cast<NSString>(key);
    if (!k) return NSString::string("");
    NSString* v = objc::cast<NSString>(value);
    NSString* t = objc::cast<NSString>(table);
    return NSString::string(static_cast<NSBundle*>(self)->localizedStringForKey(
        k->str(), v ? std::string_view(v->str()) : std::string_view(), t ? std::string_view(t->str()) : std::string_view()));
}

std::string executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::mutex& mainMutex() {
    static std::mutex m;
    return m;
}
Strong<NSBundle>& mainStorage() {
    static Strong<NSBundle> b;
    return b;
}

bool isFolder(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What tells one version of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;    // the file system
    ino_t inode = 0;     // the file on it
    off_t size = 0;      // its length
    timespec modified{}; // its content's last change
    timespec changed{};  // its content's or its inode's last change

    static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) && same(changed, o.changed);
    }
    // A file changed within the file system's timestamp granule of being read
    // could look unchanged after a later change, so it is not trusted until a
    // later read finds it older.
    bool settledAt(const timespec& now) const {
        const long long at = static_cast<long long>(changed.tv_sec) * 1'000'000'000LL + changed.tv_nsec;
        const long long read = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
        return read - at > kTimestampGranuleNs;
    }

private:
    static constexpr long long kTimestampGranuleNs = 50'000'000;
    static bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
};

timespec wallNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Installed apps' Info.plist dictionaries and the list of /Applications, kept by
// the files' identities as the phone keeps its bundles: a file is read again only
// when it is not the one read before.
struct InfoCacheEntry {
    FileIdentity identity;     // the file when it was read
    bool settled = false;      // changed long enough before it was read
    Strong<NSDictionary> info; // what it held
};
struct AppEntry {
    std::string folder;       // "/Applications/<name>.app"
    bool isDirectory = false; // false: a link, followed each time
};
struct BundleCache {
    std::mutex lock;                                       // guards all below
    std::unordered_map<std::string, InfoCacheEntry> infos; // by device path
    FileIdentity appsIdentity;                             // /Applications when listed
    bool appsSettled = false;                              // and trusted
    std::shared_ptr<const std::vector<AppEntry>> apps;     // its ".app" entries by name
};
BundleCache& bundleCache() {
    static BundleCache* const c = new BundleCache();
    return *c;
}
constexpr size_t kInfoCacheEntries = 512;

Strong<NSDictionary> parsedInfo(const std::optional<std::vector<unsigned char>>& bytes) {
    Strong<NSDictionary> info;
    if (bytes) info = objc::cast<NSDictionary>(propertyListFromBytes(*bytes));
    return info ? info : NSDictionary::dictionary();
}

// The Info.plist at a device path, from the cache while the file is the one read.
Strong<NSDictionary> deviceInfo(const std::string& devicePath) {
    device::Location at(devicePath);
    foundation::UniqueFd fd(at.open(fileio::kReadFlags));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) return parsedInfo(std::nullopt);
    const FileIdentity identity = FileIdentity::of(st);
    BundleCache& cache = bundleCache();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        auto hit = cache.infos.find(devicePath);
        if (hit != cache.infos.end() && hit->second.settled && hit->second.identity == identity) return hit->second.info;
    }
    const timespec now = wallNow();
    Strong<NSDictionary> info = parsedInfo(fileio::readOpenedFile(fd.release(), fileio::maxTextFileBytes()));
    // What was read may be newer than the identity taken before it: then the next
    // look finds a different identity and reads again, never the other way round.
    std::lock_guard<std::mutex> lock(cache.lock);
    if (cache.infos.size() >= kInfoCacheEntries) cache.infos.clear();
    cache.infos.insert_or_assign(devicePath, InfoCacheEntry{identity, identity.settledAt(now), info});
    return info;
}

// The ".app" entries of the device's /Applications in name order, listed again
// only when the folder is not the one listed before (an entry added, removed or
// renamed changes it).
std::shared_ptr<const std::vector<AppEntry>> installedApps() {
    static const char* const kApplications = "/Applications";
    device::Location at(kApplications);
    struct stat st;
    const bool seen = [&] {
        foundation::UniqueFd fd(at.open(O_PATH | O_CLOEXEC));
        return fd && ::fstat(fd.get(), &st) == 0;
    }();
    if (!seen) return std::make_shared<const std::vector<AppEntry>>();
    const FileIdentity identity = FileIdentity::of(st);
    BundleCache& cache = bundleCache();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        if (cache.apps && cache.appsSettled && cache.appsIdentity == identity) return cache.apps;
    }
    const timespec now = wallNow();
    NSFileManager* fm = NSFileManager::defaultManager();
    auto apps = std::make_shared<std::vector<AppEntry>>();
    for (const std::string& name : fm->contentsOfDirectoryAtPath(kApplications)) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".app") != 0) continue;
        AppEntry e{std::string(kApplications) + "/" + name, false};
        if (fm->fileExistsAtPath(e.folder, &e.isDirectory)) apps->push_back(std::move(e));
    }
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.appsIdentity = identity;
    cache.appsSettled = identity.settledAt(now);
    cache.apps = apps;
    return apps;
}

// gettext keeps one binding per domain for the whole process, so binding and
// looking up happen together under one lock.
std::mutex& gettextMutex() {
    static std::mutex m;
    return m;
}

} // namespace

void NSBundle::registerMethods(objc::ClassBuilder<NSBundle>& b) {
    b.function("objectForInfoDictionaryKey:", &infoValue);
    b.function("localizedStringForKey:value:table:", &localized);
    b.classMethod(
        "mainBundle", +[](objc::Object*, objc::SEL) { return Strong<objc::Object>(NSBundle::mainBundle()); });
}

NSBundle* NSBundle::mainBundle() {
    std::lock_guard<std::mutex> lock(mainMutex());
    Strong<NSBundle>& b = mainStorage();
    if (!b) {
        b = objc::make<NSBundle>();
        b->path_ = executableFolder();
    }
    return b.get();
}

void NSBundle::setMainBundlePath(std::string hostPath) {
    auto b = objc::make<NSBundle>();
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
    b->path_ = std::move(hostPath);
    std::lock_guard<std::mutex> lock(mainMutex());
    // The previous main bundle is kept alive: callers may hold its raw pointer.
    static std::vector<Strong<NSBundle>> retired;
    if (mainStorage()) retired.push_back(mainStorage());
    mainStorage() = std::move(b);
}

Strong<NSBundle> NSBundle::bundleWithPath(std::string_view hostPath) {
    std::string p(hostPath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty() || !isFolder(p)) return nullptr;
    auto b = objc::make<NSBundle>();
    b->path_ = std::move(p);
    return b;
}

Strong<NSBundle> NSBundle::bundleWithIdentifier(std::string_view identifier) {
    if (identifier.empty()) return nullptr;
    std::shared_ptr<const std::vector<AppEntry>> apps = installedApps();
    for (const AppEntry& app : *apps) {
        if (!app.isDirectory) {
            // A link to a folder still makes a bundle: the folder it leads to inside the device.
            std::optional<std::string> folder = device::resolvedPath(app.folder);
            Strong<NSBundle> b = folder ? bundleWithPath(*folder) : nullptr;
            if (b && b->bundleIdentifier() == identifier) return b;
            continue;
        }
        // Only the app that matches becomes a bundle; the others are looked at through
        // their dictionaries alone.
        std::string infoPath = app.folder + "/Info.plist";
        Strong<NSDictionary> info = deviceInfo(infoPath);
        Strong<NSString> found = info->stringForKey(kCFBundleIdentifierKey);
        if (!found || found->str() != identifier) continue;
        auto b = objc::make<NSBundle>();
        b->path_ = device::path(app.folder);
        b->deviceInfoPath_ = std::move(infoPath);
        std::call_once(b->infoOnce_, [&] { b->info_ = std::move(info); });
        return b;
    }
    return nullptr;
}

NSDictionary* NSBundle::infoDictionary() const {
    std::call_once(infoOnce_, [this] {
        // Bundle paths are host paths already; one found on the device reads through the root's descriptor.
        // A bundle inside the device reads its Info.plist as a device file, inside the root.
        if (deviceInfoPath_.empty()) info_ = parsedInfo(device::readHostFile(path_ + "/Info.plist", fileio::maxTextFileBytes()));
        else info_ = deviceInfo(deviceInfoPath_);
    });
    return info_.get();
}

Strong<Object> NSBundle::objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary()->objectForKey(key); }

std::string NSBundle::bundleIdentifier() const {
    Strong<NSString> s = infoDictionary()->stringForKey(kCFBundleIdentifierKey);
    return s ? s->str() : std::string();
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view ext) const {
    if (name.empty()) return {};
    std::string p = path_ + "/" + std::string(name);
    if (!ext.empty()) {
        if (ext[0] != '.') p += '.';
        p += ext;
    }
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? p : std::string();
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    std::string fallback(value.empty() ? key : value);
    if (key.empty()) return fallback;
    std::string domain(table.empty() ? "Localizable" : table);
    std::string k(key);
    std::string dir = path_ + "/locale";
    std::lock_guard<std::mutex> lock(gettextMutex());
    ::bindtextdomain(domain.c_str(), dir.c_str());
    ::bind_textdomain_codeset(domain.c_str(), "UTF-8");
    const char* t = ::dgettext(domain.c_str(), k.c_str());
    // gettext hands back the key itself (the same pointer) when it has no entry.
    if (!t || t == k.c_str()) return fallback;
    return t;
}
