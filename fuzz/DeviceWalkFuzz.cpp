// Link targets are whatever a device's files say. The input lays out links in a
// device root (line i: the target of /l<i>, or of /a/l<i> from the fifth on; "@" stands
// for the host folder beside the root) and its last line is a path to open: whatever
// the links say, what opens lies inside the root, and the kernel's resolution and the
// walk that stands in for it open the same file.
#include "platform/foundation/Device.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Tree {
    std::string root;    // the device root, canonical
    std::string outside; // the host folder beside it
    int rootFd = -1;     // the root's descriptor

    Tree() {
        // libFuzzer ends without running destructors: each run names its tree after its
        // process and removes those of runs that have ended.
        const fs::path tmp = fs::temp_directory_path();
        const std::string prefix = "parlume-walk-fuzz-";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(tmp, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const int pid = std::atoi(name.c_str() + prefix.size());
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
        }
        const fs::path mine = tmp / (prefix + std::to_string(::getpid()));
        fs::remove_all(mine, ec);
        fs::create_directories(mine / "root");
        root = fs::canonical(mine / "root").string();
        outside = fs::canonical(mine).string() + "/outside";
        fs::create_directories(root + "/a/b");
        fs::create_directories(outside + "/a/b");
        for (const std::string& f : {root + "/a/f", root + "/a/b/g", outside + "/a/f", outside + "/secret"}) {
            int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0) std::abort();
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
};

const Tree& tree() {
    static const Tree t;
    return t;
}

std::string hostOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code ec;
    return fs::read_symlink(link, ec).string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Tree& t = tree();
    std::vector<std::string> lines;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    while (lines.size() < 9) {
        size_t nl = in.find('\n');
        lines.emplace_back(in.substr(0, nl));
        if (nl == std::string_view::npos) break;
        in.remove_prefix(nl + 1);
    }
    if (lines.size() < 2) return 0;
    const std::string path = lines.back();
    lines.pop_back();
    if (path.find('\0') != std::string::npos || path.size() > 512) return 0;
    std::vector<std::string> made;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string target = lines[i];
        if (target.empty() || target.find('\0') != std::string::npos || target.size() > 512) continue;
        for (size_t at; (at = target.find('@')) != std::string::npos;) target.replace(at, 1, t.outside);
        std::string name = (i < 4 ? t.root + "/l" : t.root + "/a/l") + std::to_string(i);
        if (::symlink(target.c_str(), name.c_str()) == 0) made.push_back(name);
    }
    struct stat seen[2];
    int result[2];
    for (int walk = 0; walk < 2; ++walk) {
        device::forceWalkForTesting(walk == 1);
        int fd = device::openBeneath(t.rootFd, path.c_str(), O_PATH | O_CLOEXEC);
        result[walk] = fd;
        if (fd < 0) continue;
        const std::string host = hostOf(fd);
        if (host != t.root && host.rfind(t.root + "/", 0) != 0) {
            std::fprintf(stderr, "left the root (%s): %s\n", walk ? "walk" : "kernel", host.c_str());
            std::abort();
        }
        if (::fstat(fd, &seen[walk]) != 0) std::abort();
        ::close(fd);
    }
    device::forceWalkForTesting(false);
    if (result[0] >= 0 && result[1] >= 0 && (seen[0].st_ino != seen[1].st_ino || seen[0].st_dev != seen[1].st_dev)) {
        std::fprintf(stderr, "the walk opened another file than the kernel for %s\n", path.c_str());
        std::abort();
    }
    for (const std::string& m : made) ::unlink(m.c_str());
    return 0;
}
