#include "ChangeWatch.h"

#include "Device.h"
#include "UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

// Entries made, removed or renamed in a folder; the watched thing itself removed,
// renamed or given other attributes; a file's content written or cut (also a file
// inside a watched folder). Overflow and removed watches come without asking.
constexpr uint32_t kMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY;

// Counts the forks this process came out of: a child shares the parent's instance,
// and reading it there would take the parent's events.
std::atomic<unsigned> forks{0};
void countFork() { forks.fetch_add(1, std::memory_order_relaxed); }
unsigned forkCount() {
    static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, &countFork) == 0; }();
    (void)registered;
    return forks.load(std::memory_order_relaxed);
}

} // namespace

// Past this many watch numbers given out, an instance is made anew, so that watches
// left on what no reader watches any more (a folder renamed away) stay bounded.
constexpr int kMostWatchNumbers = 1 << 16;

struct ChangeWatch::State {
    std::mutex lock;         // guards all below
    foundation::UniqueFd fd; // the inotify instance while it holds watches
    uint64_t number = 1;     // the generation
    std::string root;        // the device root the watches were made under
    unsigned forks = 0;      // forkCount() when the instance was made
    int highestWatch = 0;    // the greatest watch number the instance gave

    // Lets go of every watch; what was read under them is stale.
    void drop() {
        fd.reset();
        highestWatch = 0;
        ++number;
    }
    // After a change: what was read is stale, but the instance and its watches stay.
    // Closing it would be dearer than everything else here (the kernel waits for a grace
    // period before it lets an instance go, milliseconds on the caller's thread), and a
    // reader's next watch of the same thing finds its watch already there.
    void changed() {
        alignas(inotify_event) char events[4096];
        ssize_t n;
        do { n = ::read(fd.get(), events, sizeof events); } while (n > 0 || (n < 0 && errno == EINTR));
        if (n == 0 || errno != EAGAIN || highestWatch > kMostWatchNumbers) drop();
        else ++number;
    }
    // Drops the watches made in a parent process (closing this copy leaves the
    // parent's instance as it is) or under another root.
    void checkOwner() {
        if (fd && (forks != forkCount() || root != device::root())) drop();
    }
    // Through the descriptor's /proc link, followed to what the descriptor holds.
    bool add(int target) {
        const std::string proc = "/proc/self/fd/" + std::to_string(target);
        const int watch = ::inotify_add_watch(fd.get(), proc.c_str(), kMask);
        if (watch > highestWatch) highestWatch = watch;
        return watch >= 0;
    }
};

ChangeWatch::ChangeWatch() : state_(std::make_unique<State>()) {}

ChangeWatch::~ChangeWatch() = default;

uint64_t ChangeWatch::generation() {
    State& s = *state_;
    std::lock_guard<std::mutex> g(s.lock);
    s.checkOwner();
    if (!s.fd) return s.number;
    alignas(inotify_event) char events[4096];
    ssize_t n;
    do { n = ::read(s.fd.get(), events, sizeof events); } while (n < 0 && errno == EINTR);
    // Anything at all, or an instance that cannot be read, means read again.
    if (n > 0) s.changed();
    else if (n != -1 || errno != EAGAIN) s.drop();
    return s.number;
}

bool ChangeWatch::watch(std::string_view devicePath) {
    if (devicePath.empty() || devicePath[0] != '/') return false;
    State& s = *state_;
    std::lock_guard<std::mutex> g(s.lock);
    s.checkOwner();
    Location at(devicePath);
    if (at.dir() == AT_FDCWD) return false;
    if (!s.fd) {
        s.fd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!s.fd) return false;
        s.root = device::root();
        s.forks = forkCount();
    }
    if (!s.add(at.dir())) return false;
    // One part at a time from the root, never following a link, so that each watch is
    // on what a walk inside the root reaches (the path is lexical: no "." or "..").
    std::string_view rest = at.path();
    if (rest == ".") return true;
    foundation::UniqueFd held; // the folder reached so far, once past the root's own descriptor
    int dir = at.dir();
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        foundation::UniqueFd next(::openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return errno == ENOENT; // its coming shows in the folder above
        struct stat st;
        if (::fstat(next.get(), &st) != 0 || S_ISLNK(st.st_mode) || !s.add(next.get())) return false;
        // The walk stops at a file; the path leads nowhere until it is replaced.
        if (!rest.empty() && !S_ISDIR(st.st_mode)) return true;
        held = std::move(next);
        dir = held.get();
    }
    return true;
}

} // namespace device
