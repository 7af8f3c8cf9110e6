#include "DeviceRoot.h"

#include "platform/foundation/DefaultDeviceRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace devicectl {

namespace {

bool writeWhole(const std::string& path, const std::string& text, unsigned mode) {
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    foundation::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fd.reset();
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd.get(), mode);
    if (::fsync(fd.get()) != 0 || !fd.close() || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string resolveRoot(const std::optional<std::string>& flag) {
    std::string root;
    if (flag && !flag->empty()) root = *flag;
    else if (const char* env = std::getenv("PARLUME_DEVICE_ROOT"); env && *env) root = env;
    else root = device::defaultDeviceRoot();
    std::error_code ec;
    fs::path p = fs::absolute(root, ec);
    std::string out = (ec ? fs::path(root) : p.lexically_normal()).string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// A missing leading slash is supplied: "/srv/d" with "var/run" gives "/srv/d/var/run". A root of
// "/" would otherwise double the slash.
std::string hostPath(const std::string& root, const std::string& devicePath) {
    if (root == "/") return devicePath;
    return root + (devicePath.empty() || devicePath[0] != '/' ? "/" : "") + devicePath;
}

std::string programFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return fs::path(buf).parent_path().string();
}

// Where an installed devicectl finds the rest, relative to its own folder (set by the build
// from the install directories).
#ifndef PARLUME_INSTALLED_LIBRARY_FOLDER
#define PARLUME_INSTALLED_LIBRARY_FOLDER "../lib/parlume"
#endif
#ifndef PARLUME_INSTALLED_DATA_FOLDER
#define PARLUME_INSTALLED_DATA_FOLDER "../share/parlume"
#endif

bool installedLayout() {
    static const bool installed = [] {
        std::error_code ec;
        fs::path lib = fs::path(programFolder()) / PARLUME_INSTALLED_LIBRARY_FOLDER;
        return fs::is_regular_file(lib / "SpringBoard", ec);
    }();
    return installed;
}

std::string libraryFolder() {
    fs::path bin(programFolder());
    return (installedLayout() ? (bin / PARLUME_INSTALLED_LIBRARY_FOLDER) : (bin.parent_path() / "lib"))
        .lexically_normal()
        .string();
}

std::string dataFolder() {
    fs::path bin(programFolder());
    return (installedLayout() ? (bin / PARLUME_INSTALLED_DATA_FOLDER).lexically_normal() : bin.parent_path()).string();
}

std::string springBoardProgram() { return (installedLayout() ? libraryFolder() : programFolder()) + "/SpringBoard"; }

std::string linkedRunFolder(const std::string& root) {
    for (const char* folder : {"/var", "/var/run", "/var/log"}) {
        struct stat st;
        if (::lstat(hostPath(root, folder).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return folder;
    }
    return {};
}

bool isNewDevice(const std::string& root) {
    std::error_code ec;
    return !fs::is_directory(hostPath(root, "/Applications"), ec);
}

pid_t livePid(const std::string& root, const std::string& name) {
    std::ifstream in(hostPath(root, "/var/run/" + name + ".pid"));
    long pid = 0;
    // The range check comes before the cast to pid_t, so a number too large for it cannot turn
    // into another pid.
    if (!(in >> pid) || pid <= 0 || pid > INT_MAX) return 0;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string c;
    std::getline(comm, c);
    // The kernel keeps only 15 bytes of a process name, so longer names are compared by their
    // first 15.
    if (c != name.substr(0, 15)) return 0;
    // A zombie still has its name but is gone for every purpose here.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(stat, s);
    // The name stands in parentheses and may itself contain ')', so the last one is taken. In "812
    // (SpringBoard) S 77 ..." the state is 2 characters after it and the parent's pid, 77, starts
    // at 4.
    size_t close = s.rfind(')');
    if (close != std::string::npos && close + 2 < s.size() && s[close + 2] == 'Z') return 0;
    // Every device's supervisor has the same name: only this device's own counts.
    std::string lock = hostPath(root, kSupervisorLock);
    long parent = close != std::string::npos ? std::strtol(s.c_str() + std::min(s.size(), close + 4), nullptr, 10) : 0;
    // The supervisor holds the lock itself. SpringBoard loses its inherited copy at exec, because
    // the descriptor is close-on-exec, and is recognised through its parent. A deeper descendant
    // yields 0.
    if (!holdsOpen(static_cast<pid_t>(pid), lock) && !(parent > 0 && holdsOpen(static_cast<pid_t>(parent), lock))) return 0;
    return static_cast<pid_t>(pid);
}

bool holdsOpen(pid_t pid, const std::string& hostFile) {
    struct stat want {};
    if (pid <= 0 || ::stat(hostFile.c_str(), &want) != 0) return false;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    foundation::DirStream d(::opendir(dir.c_str()));
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d.get())) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino) {
            found = true;
            break;
        }
    }
    return found;
}

foundation::Result<foundation::UniqueFd> lockDeviceFile(const std::string& root, const char* devicePath, bool wait) {
    const std::string path = hostPath(root, devicePath);
    foundation::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) return foundation::errnoError("cannot lock " + path);
    int r;
    while ((r = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {}
    if (r != 0) return foundation::errnoError("cannot lock " + path);
    return fd;
}

bool writePid(const std::string& root, const std::string& name, pid_t pid) {
    std::string path = hostPath(root, "/var/run/" + name + ".pid");
    // A file already gone counts as removed, so clearing twice succeeds.
    if (pid == 0) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    return writeWhole(path, std::to_string(pid) + "\n", 0644);
}

} // namespace devicectl
