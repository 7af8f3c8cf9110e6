/*
 * Turns absolute device paths into places under one host folder, either as a host path string or
 * as a directory descriptor plus a relative path. Both forms rest on the same stored root text;
 * the descriptor is opened from it on demand and repointed when the text is replaced. Incoming
 * paths are first scanned, and only those with parts to resolve are rebuilt. A root given on the
 * command line wins over the environment, which wins over a folder under the user's home.
 */
#include "Device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
    std::mutex lock;                // serialises opening
    std::atomic<int> fd{-1};        // the descriptor's number once taken, else -1
    std::atomic<bool> open{false};  // true while fd is the current root's
};

RootDescriptor& descriptor() {
    // Never freed, so calls made while static objects are destroyed at exit still find it.
    static RootDescriptor* d = new RootDescriptor;
    return *d;
}

// Points the descriptor at the current root; false when the root cannot be opened.
bool reopenRoot(RootDescriptor& d) {
    // The caller holds d.lock. O_PATH is enough for a directory that *at calls start from, and
    // needs no read permission on it.
    int fresh = ::open(storage().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fresh < 0) return false;
    int held = d.fd.load(std::memory_order_relaxed);
    if (held < 0) d.fd.store(fresh, std::memory_order_release);
    else {
        ::dup3(fresh, held, O_CLOEXEC);
        ::close(fresh);
    }
    // Pairs with the acquire load in rootDescriptor(): a thread that sees true also sees the
    // number stored above.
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
    // The second load reads up to s[i + 16], hence 17 bytes must remain; the loop below takes the
    // rest.
    for (; i + 17 <= n; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const __m128i candidates = _mm_and_si128(_mm_cmpeq_epi8(here, slash),
                                                 _mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, dot)));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(candidates)); mask; mask &= mask - 1)
            if (startsDotOrEmptyPart(s, n, i + static_cast<size_t>(__builtin_ctz(mask)))) return true;
    }
#endif
    // Stops before the last character, so a single slash at the end is no reason to rebuild the
    // path.
    for (; i + 1 < n; ++i)
        if (s[i] == '/' && startsDotOrEmptyPart(s, n, i)) return true;
    return false;
}

// Keeps a stack of parts: "/a/./b//../c/" pushes a and b, drops b at "..", pushes c and gives
// "/a/c/". A ".." on an empty stack does nothing, so "/../x" gives "/x".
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
    // Cleared before the reopening, so that if the new root cannot be opened, rootDescriptor()
    // tries again instead of handing out the old one. A descriptor never taken is left for the
    // first rootDescriptor() call.
    d.open.store(false, std::memory_order_release);
    if (d.fd.load(std::memory_order_relaxed) >= 0) reopenRoot(d);
}

int rootDescriptor() {
    RootDescriptor& d = descriptor();
    if (d.open.load(std::memory_order_acquire)) [[likely]] return d.fd.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(d.lock);
    // Checked again under the lock, since another thread may have opened it meanwhile. A failure
    // is not remembered: the next call tries again.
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

void Location::hold(std::string_view p) {
    // Strictly less leaves room for the NUL: 191 characters fit, 192 go to spill_.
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
