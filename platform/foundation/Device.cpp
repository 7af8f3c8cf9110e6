#include "Device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace device {

namespace {

std::string absolute(std::string p) {
    if (p.empty() || p[0] == '/') return p;
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return p;
    std::string cwd = buf;
    return cwd == "/" ? "/" + p : cwd + "/" + p;
}

std::string trimmed(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string fromEnvironment() {
    const char* e = std::getenv("PARLUME_DEVICE_ROOT");
    return e && *e ? std::string(e) : defaultRoot();
}

std::string& storage() {
    static std::string r = trimmed(absolute(fromEnvironment()));
    return r;
}

// The root's descriptor. Its number never changes once taken, so a call made on
// another thread while the root changes resolves in the old root or the new one,
// never against an unrelated file that reused the number.
struct RootDescriptor {
    std::mutex lock;                // serialises opening
    std::atomic<int> fd{-1};        // the descriptor's number once taken, else -1
    std::atomic<bool> open{false};  // true while fd is the current root's
};

RootDescriptor& descriptor() {
    static RootDescriptor* d = new RootDescriptor;
    return *d;
}

// Points the descriptor at the current root; false when the root cannot be opened.
bool reopenRoot(RootDescriptor& d) {
    int fresh = ::open(storage().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fresh < 0) return false;
    int held = d.fd.load(std::memory_order_relaxed);
    if (held < 0) d.fd.store(fresh, std::memory_order_release);
    else {
        ::dup3(fresh, held, O_CLOEXEC);
        ::close(fresh);
    }
    d.open.store(true, std::memory_order_release);
    return true;
}

// True when the path has a "." or ".." component or a doubled slash.
bool needsNormalising(std::string_view p) {
    // Only the characters after each slash matter: memchr skips to the slashes.
    const char* s = p.data();
    const char* end = s + p.size();
    while (const void* hit = std::memchr(s, '/', static_cast<size_t>(end - s))) {
        const char* i = static_cast<const char*>(hit);
        if (i + 1 == end) return false;
        if (i[1] == '/') return true;
        if (i[1] == '.') {
            const char* j = i + 2;
            if (j == end || *j == '/') return true;
            if (*j == '.' && (j + 1 == end || j[1] == '/')) return true;
        }
        s = i + 1;
    }
    return false;
}

std::string normalised(std::string_view p) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && p[i] == '/') ++i;
        size_t j = i;
        while (j < p.size() && p[j] != '/') ++j;
        std::string_view part = p.substr(i, j - i);
        if (part == "..") { if (!parts.empty()) parts.pop_back(); }
        else if (!part.empty() && part != ".") parts.push_back(part);
        i = j;
    }
    std::string out;
    for (auto part : parts) { out += '/'; out += part; }
    if (out.empty() || (p.size() > 1 && p.back() == '/')) out += '/';
    return out;
}

} // namespace

std::string defaultRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/parlume/device";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else home = "/";
    home = trimmed(home);
    if (home == "/") home.clear();
    return home + "/.local/share/parlume/device";
}

const std::string& root() { return storage(); }

void setRoot(std::string r) {
    if (r.empty()) r = defaultRoot();
    RootDescriptor& d = descriptor();
    std::lock_guard<std::mutex> lock(d.lock);
    storage() = trimmed(absolute(std::move(r)));
    d.open.store(false, std::memory_order_release);
    if (d.fd.load(std::memory_order_relaxed) >= 0) reopenRoot(d);
}

int rootDescriptor() {
    RootDescriptor& d = descriptor();
    if (d.open.load(std::memory_order_acquire)) [[likely]] return d.fd.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(d.lock);
    if (!d.open.load(std::memory_order_relaxed) && !reopenRoot(d)) return -1;
    return d.fd.load(std::memory_order_relaxed);
}

Location::Location(std::string_view devicePath) : dir_(AT_FDCWD), path_(inline_) {
    if (devicePath.empty() || devicePath[0] != '/') {
        hold(devicePath);
        return;
    }
    int fd = rootDescriptor();
    if (fd < 0) {
        spill_ = device::path(devicePath);
        path_ = spill_.c_str();
        return;
    }
    dir_ = fd;
    if (!needsNormalising(devicePath)) {
        hold(devicePath.size() > 1 ? devicePath.substr(1) : std::string_view("."));
        return;
    }
    std::string n = normalised(devicePath);
    hold(n.size() > 1 ? std::string_view(n).substr(1) : std::string_view("."));
}

void Location::hold(std::string_view p) {
    if (p.size() < sizeof inline_) {
        std::memcpy(inline_, p.data(), p.size());
        inline_[p.size()] = '\0';
        path_ = inline_;
        return;
    }
    spill_.assign(p);
    path_ = spill_.c_str();
}

void configure(int& argc, char** argv) {
    std::string chosen;
    bool found = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--root") == 0 && i + 1 < argc) {
            chosen = argv[++i];
            found = true;
            continue;
        }
        if (std::strncmp(a, "--root=", 7) == 0) {
            chosen = a + 7;
            found = true;
            continue;
        }
        argv[out++] = argv[i];
    }
    if (argc > 0) {
        for (int i = out; i < argc; ++i) argv[i] = nullptr;
        argc = out;
    }
    setRoot(found ? chosen : fromEnvironment());
}

std::string path(std::string_view devicePath) {
    if (devicePath.empty() || devicePath[0] != '/') return std::string(devicePath);
    const std::string& r = root();
    if (!needsNormalising(devicePath)) {
        if (r == "/") return std::string(devicePath);
        std::string out;
        out.reserve(r.size() + devicePath.size());
        out += r;
        out += devicePath;
        return out;
    }
    std::string n = normalised(devicePath);
    if (r == "/") return n;
    return r + n;
}

} // namespace device
