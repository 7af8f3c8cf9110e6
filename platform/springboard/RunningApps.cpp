/*
 * Runs each app as a child process that talks over a socket on descriptor 3 and draws into shared
 * memory on descriptor 4. launch builds both, records the app in apps_ and has the main run loop
 * call readApp when the socket has data. readApp and query both read that socket and pass what
 * arrives to take, so frames still get through while a query waits. Whichever reader finds the
 * socket closed calls end, the one place where a record is erased and its process reaped.
 */
#include "RunningApps.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAppsFolder = "/var/run/apps";

// Puts the identifier into the path unchecked, so launch has to run safeIdentifier before it gets
// here.
std::string appFile(const std::string& identifier, const char* suffix) {
    return device::path(std::string(kAppsFolder) + "/" + identifier + suffix);
}

// Bundle identifiers name files: letters, digits, '.', '-' and '_' only, not starting with '.'.
bool safeIdentifier(const std::string& id) {
    // With 200 characters the longest names built from an identifier still fit: 208 with
    // ".pid.tmp", against the usual 255 for a file name, and 216 for the memfd name, where Linux
    // allows 249.
    if (id.empty() || id.size() > 200 || id[0] == '.') return false;
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}

// Writes beside the target and renames over it, so a reader finds either no new file or a whole
// one. The inner block closes the stream, and so flushes it, before the rename.
bool writePidFile(const std::string& path, pid_t pid) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!(out << pid << "\n")) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

RunningApps::~RunningApps() { terminateAll(); }

// Takes the whole folder, pid files of running apps included, so it belongs before the first
// launch, which makes the folder again. A missing folder is no error.
void RunningApps::removeStaleFiles() {
    std::error_code ec;
    fs::remove_all(device::path(kAppsFolder), ec);
}

// True means that the fork worked, not that the program runs: when execve fails the child exits
// with 127, and the app goes the same way as one that closes its socket.
bool RunningApps::launch(const InstalledApp& app, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (app.executable.empty()) return fail(app.identifier + " has no program to run");
    if (!safeIdentifier(app.identifier)) return fail("unusable bundle identifier " + app.identifier);
    // An app that already runs is left as it is and counts as launched.
    if (apps_.count(app.identifier)) return true;

    std::error_code ec;
    fs::create_directories(device::path(kAppsFolder), ec);
    ::chmod(device::path(kAppsFolder).c_str(), 0700);
    // Anonymous shared memory of a size sealed for good: the app may draw into it but can
    // never shrink it under SpringBoard's mapping (which would crash SpringBoard on its next read).
    std::string memName = "parlume-surface-" + app.identifier;
    // Without MFD_ALLOW_SEALING the F_ADD_SEALS below would be refused.
    int surface = ::memfd_create(memName.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (surface < 0) return fail(std::string("cannot make the frame buffers: ") + std::strerror(errno));
    // The size has to be set before the seals, since F_SEAL_GROW would make ftruncate fail.
    // F_SEAL_SEAL keeps the app from adding seals of its own.
    if (::ftruncate(surface, appsurface::kSurfaceBytes) != 0 ||
        ::fcntl(surface, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(surface);
        return fail(std::string("cannot size the frame buffers: ") + std::strerror(errno));
    }
    void* map = ::mmap(nullptr, appsurface::kSurfaceBytes, PROT_READ, MAP_SHARED, surface, 0);
    if (map == MAP_FAILED) { ::close(surface); return fail("cannot map the frame buffers"); }
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one read takes one message. pair[0] stays here
    // and pair[1] becomes the app's end.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        ::munmap(map, appsurface::kSurfaceBytes);
        ::close(surface);
        return fail("cannot make the app's socket");
    }
    std::string logPath = device::path("/var/log/" + app.identifier + ".log");
    // A log that cannot be opened does not stop the launch: the child then keeps the output it
    // inherited.
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // Everything the child needs is made before fork: after it only system calls run.
    std::vector<std::string> env;
    // Leaves out inherited values of what is set again below, because with two entries of one name
    // getenv may find the old one. PARLUME_DISPLAY is dropped and not set again.
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("PARLUME_APP_", 0) == 0 || v.rfind("PARLUME_DEVICE_ROOT=", 0) == 0 || v.rfind("PARLUME_DISPLAY=", 0) == 0)
            continue;
        env.emplace_back(v);
    }
    env.push_back("PARLUME_DEVICE_ROOT=" + device::root());
    env.push_back(std::string(appsurface::kSocketEnv) + "=3");
    env.push_back(std::string(appsurface::kSurfaceEnv) + "=4");
    // These pointers lead into the strings of env, so env must not grow or change from here until
    // execve.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = app.executable;
    std::string name = fs::path(exe).filename().string();
    char* argv[] = {name.data(), nullptr};
    pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid == 0) {
        // The app must not outlive SpringBoard, as on the phone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If SpringBoard went between
        // fork and prctl, the parent id has already changed and the child leaves by itself.
        if (::getppid() != parent) ::_exit(127);
        // A signal mask outlives both fork and execve, so signals blocked in SpringBoard would
        // stay blocked in the app.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (null >= 0) ::dup2(null, 0);
        if (log >= 0) { ::dup2(log, 1); ::dup2(log, 2); }
        // Copies both descriptors to 10 or above first, because either may already be 3 or 4. With
        // surface at 3 and the socket at 6, a direct dup2(6, 3) would close the surface before it
        // was copied. dup2 also leaves close-on-exec off, so 3 and 4 live through execve.
        int s = ::fcntl(pair[1], F_DUPFD, 10), m = ::fcntl(surface, F_DUPFD, 10);
        if (s < 0 || m < 0 || ::dup2(s, 3) < 0 || ::dup2(m, 4) < 0) ::_exit(127);
        ::close_range(5, ~0u, 0);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(surface);
    ::close(pair[1]);
    // The parent keeps just pair[0] and the mapping, which outlives its descriptor. A copy of
    // pair[1] left open here would hide the app's exit, as the socket would not read as closed.
    if (log >= 0) ::close(log);
    if (null >= 0) ::close(null);
    if (pid < 0) {
        ::close(pair[0]);
        ::munmap(map, appsurface::kSurfaceBytes);
        return fail("cannot start " + exe);
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    RunningApp& a = apps_[app.identifier];
    a.identifier = app.identifier;
    a.pid = pid;
    a.fd = pair[0];
    a.buffers = static_cast<const uint8_t*>(map);
    writePidFile(appFile(app.identifier, ".pid"), pid);
    // The handler holds the identifier, not the record, because end may erase the record. readApp
    // looks it up afresh.
    std::string id = app.identifier;
    NSRunLoop::mainRunLoop()->addFileDescriptor(a.fd, [this, id] { readApp(id); });
    return true;
}

// The pointer holds until end erases this app; launching others does not move it, as std::map
// keeps its nodes in place.
RunningApp* RunningApps::find(const std::string& identifier) {
    auto it = apps_.find(identifier);
    return it == apps_.end() ? nullptr : &it->second;
}

bool RunningApps::send(const std::string& identifier, const appsurface::Header& header, std::string_view payload) {
    RunningApp* a = find(identifier);
    return a && appsurface::send(a->fd, header, payload);
}

void RunningApps::take(RunningApp& app, const appsurface::Message& m, uint64_t serial, std::string* answer, bool* done) {
    const appsurface::Header& h = m.header;
    switch (h.type) {
    case appsurface::Type::Frame: {
        // The numbers come from another process and are checked before use. At 320 by 480 the
        // stride must be at least 1280, and 1280 * 480 = 614400 bytes must fit in one buffer. A
        // frame that does not fit is dropped and the one before stays shown.
        bool fits = h.buffer < static_cast<uint32_t>(appsurface::kBufferCount) && h.width > 0 && h.height > 0 &&
                    h.width <= appsurface::kMaxWidth && h.height <= appsurface::kMaxHeight && h.stride >= h.width * 4 &&
                    static_cast<size_t>(h.stride) * h.height <= appsurface::kBufferBytes;
        if (!fits) return;
        int previous = app.shown;
        app.shown = static_cast<int>(h.buffer);
        app.width = h.width;
        app.height = h.height;
        app.stride = h.stride;
        app.committedAt = h.committedAt;
        ++app.frames;
        // app refers into apps_ and is used again below, so the handler must not end this app.
        if (onFrame_) onFrame_(app);
        // The frame before is off screen now (the next draw shows this one): the app may reuse it.
        if (previous >= 0 && previous != app.shown) {
            // Going from buffer 0 to 1 releases 0. The first frame (previous is -1) and a frame in
            // the same buffer release nothing.
            appsurface::Header r;
            r.type = appsurface::Type::Release;
            r.buffer = static_cast<uint32_t>(previous);
            appsurface::send(app.fd, r, {}, true);
        }
        break;
    }
    case appsurface::Type::Reply:
        // Serials start at 1, so the 0 that readApp passes matches no reply, and one that comes
        // after its query gave up is dropped. Parts "ab" with more set and "cd" without it make
        // "abcd" and set done.
        if (answer && serial != 0 && h.serial == serial) {
            *answer += m.payload;
            if (!h.more && done) *done = true;
        }
        break;
    default: break;
    }
}

// Reads until no message is left. The app is looked up on each turn because the frame handler that
// take runs could have ended it.
void RunningApps::readApp(const std::string& identifier) {
    for (;;) {
        RunningApp* a = find(identifier);
        if (!a) return;
        bool closed = false;
        std::optional<appsurface::Message> m = appsurface::receive(a->fd, &closed);
        if (closed) { end(identifier); return; }
        if (!m) return;
        take(*a, *m, 0, nullptr, nullptr);
    }
}

// Blocks the caller and reads the socket itself instead of waiting for the run loop. Parts
// received before a timeout are thrown away.
std::optional<std::string> RunningApps::query(const std::string& identifier, std::string_view question, double timeout) {
    RunningApp* a = find(identifier);
    if (!a) return std::nullopt;
    appsurface::Header q;
    q.type = appsurface::Type::Query;
    q.serial = nextSerial_++;
    if (!appsurface::send(a->fd, q, question, true)) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    std::string answer;
    bool done = false;
    while (!done) {
        a = find(identifier);
        if (!a) return std::nullopt;
        bool closed = false;
        std::optional<appsurface::Message> m = appsurface::receive(a->fd, &closed);
        if (closed) { end(identifier); return std::nullopt; }
        if (m) { take(*a, *m, q.serial, &answer, &done); continue; }
        // Rounded down to whole milliseconds, so less than one left counts as time up. However
        // poll returns, the loop tries receive again before it looks at the clock.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{a->fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return answer;
}

void RunningApps::end(const std::string& identifier) {
    auto it = apps_.find(identifier);
    if (it == apps_.end()) return;
    // The record is copied and erased first, so that during onExit_ find already answers null for
    // this app.
    RunningApp a = it->second;
    apps_.erase(it);
    // The screen lets go of the frames before they are unmapped.
    if (onExit_) onExit_(identifier);
    // Comes before close, because a closed number can be given to a new file, which the run loop
    // would then watch in the app's name.
    NSRunLoop::mainRunLoop()->removeFileDescriptor(a.fd);
    ::close(a.fd);
    ::kill(a.pid, SIGKILL);
    int status = 0;
    // The kill before it makes sure this wait ends even when an app closed its socket but still
    // runs. A signal that interrupts the wait just starts it again.
    while (::waitpid(a.pid, &status, 0) < 0 && errno == EINTR) {}
    // SIGKILL is what end sends itself, so only other signals are reported. An app that had
    // already crashed keeps its own status, such as signal 11.
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
        std::fprintf(stderr, "SpringBoard: %s ended by signal %d\n", identifier.c_str(), WTERMSIG(status));
    ::munmap(const_cast<uint8_t*>(a.buffers), appsurface::kSurfaceBytes);
    ::unlink(appFile(identifier, ".pid").c_str());
}

void RunningApps::terminateAll() {
    while (!apps_.empty()) end(apps_.begin()->first);
}
