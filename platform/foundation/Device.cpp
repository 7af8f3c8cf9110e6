#include "Device.h"

#include "DefaultDeviceRoot.h"
#include "FileIO.h"
#include "UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The last character is never removed, so "//" comes down to "/" and not to an empty text.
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
    std::mutex lock;               // serialises opening
    std::atomic<int> fd{-1};       // the descriptor's number once taken, else -1
    std::atomic<bool> open{false}; // true while fd is the current root's
};

RootDescriptor& descriptor() {
    // Never freed, so calls made while static objects are destroyed at exit still find it.
    static RootDescriptor* d = new RootDescriptor;
    return *d;
}

// Points the descriptor at the current root; false when the root cannot be opened.
bool reopenRoot(RootDescriptor& d) {
    foundation::UniqueFd fresh(::open(storage().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fresh) return false;
    int held = d.fd.load(std::memory_order_relaxed);
    if (held < 0) d.fd.store(fresh.release(), std::memory_order_release);
    else ::dup3(fresh.get(), held, O_CLOEXEC);
    d.open.store(true, std::memory_order_release);
    return true;
}

// True when the slash at i starts a "." or ".." component or a doubled slash.
bool startsDotOrEmptyPart(const char* s, size_t n, size_t i) {
    const char c = s[i + 1];
    if (c == '/') return true;
    if (c != '.') return false;
    const size_t j = i + 2;
    if (j == n || s[j] == '/') return true;
    return s[j] == '.' && (j + 1 == n || s[j + 1] == '/');
}

// True when the path has a "." or ".." component or a doubled slash. Every file
// call asks this of its path, so sixteen places are looked at together for a
// slash followed by a slash or a dot; only those are looked at closely.
bool needsNormalising(std::string_view p) {
    const char* s = p.data();
    const size_t n = p.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i dot = _mm_set1_epi8('.');
    for (; i + 17 <= n; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const __m128i candidates =
            _mm_and_si128(_mm_cmpeq_epi8(here, slash), _mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, dot)));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(candidates)); mask; mask &= mask - 1)
            if (startsDotOrEmptyPart(s, n, i + static_cast<size_t>(__builtin_ctz(mask)))) return true;
    }
#endif
    for (; i + 1 < n; ++i)
        if (s[i] == '/' && startsDotOrEmptyPart(s, n, i)) return true;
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
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") parts.push_back(part);
        i = j;
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    if (out.empty() || (p.size() > 1 && p.back() == '/')) out += '/';
    return out;
}

// How many links one open may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

std::atomic<bool> walkForced{false};

long openat2Call(int dir, const char* path, int flags, unsigned mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0; // the call refuses a mode it would not use
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    return ::syscall(SYS_openat2, dir, path, &how, sizeof how);
}

// True when the kernel has openat2 and lets this process call it (a filter may
// answer ENOSYS or EPERM for a call it does not know).
bool kernelResolvesInRoot() {
    static const bool known = [] {
        return foundation::UniqueFd(static_cast<int>(openat2Call(AT_FDCWD, "/", O_PATH | O_CLOEXEC, 0))).valid();
    }();
    return known;
}

// Pushes the components of text in front of the rest, first component first.
void pushFront(std::deque<std::string>& rest, std::string_view text) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == '/') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != '/') ++j;
        if (j > i) parts.emplace_back(text.substr(i, j - i));
        i = j;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) rest.push_front(std::move(*it));
}

std::optional<std::string> linkTarget(int dir, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(dir, name, target.data(), target.size());
        if (n < 0) return std::nullopt;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        if (target.size() >= 65536) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        target.resize(target.size() * 2);
    }
}

// openat2's RESOLVE_IN_ROOT done by hand: one component at a time with O_NOFOLLOW,
// links read and resolved against the root (absolute) or the folder reached
// (relative), ".." no higher than the root.
int walkBeneath(int rootFd, const char* path, int flags, unsigned mode) {
    std::vector<foundation::UniqueFd> folders; // the folders walked into below the root, innermost last
    auto here = [&] { return folders.empty() ? rootFd : folders.back().get(); };
    auto fail = [&](int error) {
        folders.clear();
        errno = error;
        return -1;
    };
    std::deque<std::string> rest;
    pushFront(rest, path);
    int links = 0;
    auto follow = [&](int dir, const char* name) -> bool {
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::optional<std::string> target = linkTarget(dir, name);
        if (!target) return false;
        if (!target->empty() && (*target)[0] == '/') folders.clear();
        pushFront(rest, *target);
        return true;
    };
    while (!rest.empty()) {
        std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (!folders.empty()) folders.pop_back();
            continue;
        }
        struct stat st;
        if (rest.empty()) {
            // The last component: a link is followed unless the caller said not to;
            // anything else is opened as asked, O_NOFOLLOW keeping a link that
            // appears meanwhile from being followed out of the root.
            // O_CREAT | O_EXCL never follows one either: it fails on any entry there.
            const bool followLast = !(flags & O_NOFOLLOW) && !((flags & O_CREAT) && (flags & O_EXCL));
            if (followLast && ::fstatat(here(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                if (!follow(here(), part.c_str())) return fail(errno);
                continue;
            }
            int fd = ::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode);
            if (fd < 0 && errno == ELOOP && followLast) {
                rest.push_front(std::move(part)); // became a link since the look: look again
                if (++links > kMaxLinks) return fail(ELOOP);
                continue;
            }
            return fd; // the folders close on the way out, keeping errno
        }
        foundation::UniqueFd fd(::openat(here(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return fail(errno);
        if (::fstat(fd.get(), &st) != 0) return fail(errno);
        if (S_ISLNK(st.st_mode)) {
            if (!follow(fd.get(), "")) return fail(errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        folders.push_back(std::move(fd));
    }
    // The path ends at a folder reached (the root, or after "." or ".."): open that.
    return ::openat(here(), ".", flags, mode);
}

} // namespace

std::string defaultRoot() { return defaultDeviceRoot(); }

const std::string& root() { return storage(); }

void setRoot(std::string r) {
    if (r.empty()) r = defaultRoot();
    RootDescriptor& d = descriptor();
    std::lock_guard<std::mutex> lock(d.lock);
    storage() = trimmed(absolute(std::move(r)));
    // Cleared before the reopening, so that if the new root cannot be opened, rootDescriptor()
    // tries again instead of handing out the old one. A descriptor never taken is left for the
    // first rootDescriptor() call.
    d.open.store(false, std::memory_order_release);
    if (d.fd.load(std::memory_order_relaxed) >= 0) reopenRoot(d);
}

int rootDescriptor() {
    RootDescriptor& d = descriptor();
    if (d.open.load(std::memory_order_acquire)) [[likely]]
        return d.fd.load(std::memory_order_relaxed);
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
        // The leading slash must go, because *at calls ignore the directory for an absolute path:
        // "/var/x" is held as "var/x".
        hold(devicePath.size() > 1 ? devicePath.substr(1) : std::string_view("."));
        return;
    }
    std::string n = normalised(devicePath);
    hold(n.size() > 1 ? std::string_view(n).substr(1) : std::string_view("."));
}

int Location::open(int flags, unsigned mode) const {
    if (dir_ == AT_FDCWD) return ::openat(dir_, path_, flags, mode);
    return openBeneath(dir_, path_, flags, mode);
}

const char* Location::name() const {
    if (parent_ == -2) parent();
    return name_.c_str();
}

int Location::parent() const {
    if (parent_ != -2) return parent_;
    std::string_view p = path_;
    if (dir_ == AT_FDCWD) {
        // A host path or one relative to the current directory: as it stands.
        name_.assign(p);
        parent_ = AT_FDCWD;
        return parent_;
    }
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) {
        name_.assign(p);
        parent_ = dir_;
        return parent_;
    }
    name_.assign(p.substr(slash + 1));
    std::string folder(p.substr(0, slash));
    ownedParent_.reset(openBeneath(dir_, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    parent_ = ownedParent_.get();
    return parent_;
}

int openBeneath(int rootFd, const char* path, int flags, unsigned mode) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    if (!walkForced.load(std::memory_order_relaxed) && kernelResolvesInRoot()) {
        // The kernel answers EAGAIN when a rename or mount raced the walk.
        for (int attempt = 0;; ++attempt) {
            long fd = openat2Call(rootFd, path, flags, mode);
            if (fd >= 0 || errno != EAGAIN || attempt == 16) return static_cast<int>(fd);
        }
    }
    return walkBeneath(rootFd, path, flags, mode);
}

namespace {
std::optional<std::string> descriptorPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string out(4096, '\0');
    ssize_t n = ::readlink(link, out.data(), out.size());
    if (n <= 0 || static_cast<size_t>(n) >= out.size()) return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}
} // namespace

std::optional<std::string> resolvedPath(std::string_view devicePath) {
    if (devicePath.empty()) return std::nullopt;
    if (devicePath[0] != '/') return std::string(devicePath);
    Location at(devicePath);
    std::optional<std::string> found;
    {
        foundation::UniqueFd fd(at.open(O_PATH | O_CLOEXEC));
        if (!fd) return std::nullopt;
        found = descriptorPath(fd.get());
    }
    if (!found || at.dir() == AT_FDCWD) return found;
    // The walk stayed inside the root; the name the kernel gives is checked against
    // the root's all the same, since a file moved out meanwhile is named outside it.
    std::optional<std::string> top = descriptorPath(at.dir());
    if (!top) return std::nullopt;
    // Given with the root as it is spelt (root()), so that cutting root() off gives the device path.
    if (*top == "/") return root() == "/" ? found : root() + *found;
    if (*found == *top) return root();
    if (found->starts_with(*top + "/")) return (root() == "/" ? std::string() : root()) + found->substr(top->size());
    return std::nullopt;
}

std::optional<std::string> devicePathOf(std::string_view hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
    const std::string& r = root();
    if (r == "/") return std::string(hostPath);
    if (!hostPath.starts_with(r)) return std::nullopt;
    std::string_view rest = hostPath.substr(r.size());
    if (rest.empty()) return std::string("/");
    if (rest[0] != '/') return std::nullopt;
    return std::string(rest);
}

std::optional<std::vector<unsigned char>> readHostFile(const std::string& hostPath, size_t maxBytes) {
    return fileio::readOpenedFile(openHostPath(hostPath, fileio::kReadFlags), maxBytes);
}

int openHostPath(const std::string& hostPath, int flags, unsigned mode) {
    std::optional<std::string> inDevice = devicePathOf(hostPath);
    if (!inDevice) return ::open(hostPath.c_str(), flags, mode);
    Location at(*inDevice);
    return at.open(flags, mode);
}

bool makeHostFolders(const std::string& hostPath) {
    if (hostPath.empty()) return false;
    std::optional<std::string> inDevice = devicePathOf(hostPath);
    const std::string& p = inDevice ? *inDevice : hostPath;
    // From the top down: each folder is made in its parent as that is reached.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        std::string_view prefix(p.data(), i);
        if (!inDevice) {
            if (::mkdir(std::string(prefix).c_str(), 0755) != 0 && errno != EEXIST) return false;
            continue;
        }
        Location at(prefix);
        if (at.parent() < 0) return false;
        if (::mkdirat(at.parent(), at.name(), 0755) != 0 && errno != EEXIST) return false;
    }
    return foundation::UniqueFd(openHostPath(hostPath, O_PATH | O_DIRECTORY | O_CLOEXEC)).valid();
}

void forceWalkForTesting(bool walk) { walkForced.store(walk, std::memory_order_relaxed); }

void Location::hold(std::string_view p) {
    if (p.size() < sizeof inline_) {
        if (!p.empty()) std::memcpy(inline_, p.data(), p.size());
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
        // A last "--root" without a value stays in argv; when the option is repeated, the later
        // one wins.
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
    // found is kept apart from the text, so "--root=" with nothing after it reaches setRoot() as
    // empty and selects defaultRoot(), not the environment.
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
