#include "RunningApps.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAppsFolder = "/var/run/apps";

// The device path of an app's file; every call on it goes through device::Location,
// so that a /var/run linked out of the device leads inside the root.
std::string appFile(const std::string& identifier, const char* suffix) {
    return std::string(kAppsFolder) + "/" + identifier + suffix;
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

bool writePidFile(const std::string& devicePath, pid_t pid) {
    device::Location at(devicePath);
    const int dir = at.parent();
    if (dir < 0) return false;
    const std::string tmp = std::string(".") + at.name() + ".tmp";
    const std::string text = std::to_string(pid) + "\n";
    foundation::UniqueFd fd(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return false;
    const bool ok = ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!fd.close() || !ok || ::renameat(dir, tmp.c_str(), dir, at.name()) != 0) {
        ::unlinkat(dir, tmp.c_str(), 0);
        return false;
    }
    return true;
}

struct Unmap {
    void operator()(void* p) const noexcept { ::munmap(p, appsurface::kSurfaceBytes); }
};

// What an app shares with SpringBoard, made before it is started.
struct AppChannel {
    foundation::UniqueFd surface;         // the frame buffers' memory; the app's descriptor 4
    std::unique_ptr<void, Unmap> buffers; // the frame buffers mapped read-only here
    foundation::UniqueFd ours;            // SpringBoard's end of the app's socket
    foundation::UniqueFd theirs;          // the app's end; its descriptor 3
};

foundation::Result<AppChannel> makeChannel(const std::string& identifier) {
    AppChannel c;
    // Anonymous shared memory of a size sealed for good: the app may draw into it but can
    // never shrink it under SpringBoard's mapping (which would crash SpringBoard on its next read).
    std::string memName = "parlume-surface-" + identifier;
    c.surface.reset(::memfd_create(memName.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!c.surface) return foundation::errnoError("cannot make the frame buffers");
    if (::ftruncate(c.surface.get(), appsurface::kSurfaceBytes) != 0 ||
        ::fcntl(c.surface.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return foundation::errnoError("cannot size the frame buffers");
    void* map = ::mmap(nullptr, appsurface::kSurfaceBytes, PROT_READ, MAP_SHARED, c.surface.get(), 0);
    if (map == MAP_FAILED) return foundation::Error{"cannot map the frame buffers", errno};
    c.buffers.reset(map);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return foundation::Error{"cannot make the app's socket", errno};
    c.ours.reset(pair[0]);
    c.theirs.reset(pair[1]);
    return c;
}

} // namespace

RunningApps::~RunningApps() {
    terminateAll();
    if (sweeper_) sweeper_->invalidate();
}

void RunningApps::removeStaleFiles() { NSFileManager::defaultManager()->removeItemAtPath(kAppsFolder); }

bool RunningApps::launch(const InstalledApp& app, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (app.executable.empty()) return fail(app.identifier + " has no program to run");
    if (!safeIdentifier(app.identifier)) return fail("unusable bundle identifier " + app.identifier);
    if (apps_.count(app.identifier)) return true;

    NSFileManager::defaultManager()->createDirectoryAtPath(kAppsFolder, true);
    if (foundation::UniqueFd folder(device::Location(kAppsFolder).open(O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
        ::fchmod(folder.get(), 0700);
    foundation::Result<AppChannel> made = makeChannel(app.identifier);
    if (!made) return fail(made.error().message);
    AppChannel& channel = *made;
    const int surface = channel.surface.get();
    foundation::UniqueFd logFd(
        device::Location("/var/log/" + app.identifier + ".log").open(O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    foundation::UniqueFd nullFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int log = logFd.get(), null = nullFd.get(), theirs = channel.theirs.get();

    // Everything the child needs is made before fork: after it only system calls run.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("PARLUME_APP_", 0) == 0 || v.rfind("PARLUME_DEVICE_ROOT=", 0) == 0 || v.rfind("PARLUME_DISPLAY=", 0) == 0)
            continue;
        env.emplace_back(v);
    }
    env.push_back("PARLUME_DEVICE_ROOT=" + device::root());
    env.push_back(std::string(appsurface::kSocketEnv) + "=3");
    env.push_back(std::string(appsurface::kSurfaceEnv) + "=4");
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
        if (::getppid() != parent) ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (null >= 0) ::dup2(null, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        int s = ::fcntl(theirs, F_DUPFD, 10), m = ::fcntl(surface, F_DUPFD, 10);
        if (s < 0 || m < 0 || ::dup2(s, 3) < 0 || ::dup2(m, 4) < 0) ::_exit(127);
        ::close_range(5, ~0u, 0);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // The child holds its own copies now; SpringBoard keeps only its end and the mapping.
    channel.surface.reset();
    channel.theirs.reset();
    logFd.reset();
    nullFd.reset();
    if (pid < 0) return fail("cannot start " + exe);
    const int ours = channel.ours.get();
    ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
    RunningApp& a = apps_[app.identifier];
    a.identifier = app.identifier;
    a.pid = pid;
    a.fd = std::move(channel.ours);
    a.buffers = static_cast<const uint8_t*>(channel.buffers.release());
    writePidFile(appFile(app.identifier, ".pid"), pid);
    std::string id = app.identifier;
    NSRunLoop::mainRunLoop()->addFileDescriptor(a.fd.get(), [this, id] { readApp(id); });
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
    return a && appsurface::send(a->fd.get(), header, payload);
}

void RunningApps::take(RunningApp& app, const appsurface::Message& m, unsigned* named, Finished* finished) {
    const appsurface::Header& h = m.header;
    switch (h.type) {
    case appsurface::Type::Frame: {
        bool fits = h.buffer < static_cast<uint32_t>(appsurface::kBufferCount) && h.width > 0 && h.height > 0 &&
                    h.width <= appsurface::kMaxWidth && h.height <= appsurface::kMaxHeight && h.stride >= h.width * 4 &&
                    static_cast<size_t>(h.stride) * h.height <= appsurface::kBufferBytes;
        if (!fits) return;
        app.shown = static_cast<int>(h.buffer);
        app.width = h.width;
        app.height = h.height;
        app.stride = h.stride;
        app.committedAt = h.committedAt;
        ++app.frames;
        *named |= 1u << h.buffer;
        break;
    }
    case appsurface::Type::Typing: {
        bool typing = m.payload == "1";
        if (typing == app.typing) return;
        app.typing = typing;
        if (onTyping_) onTyping_(app);
        break;
    }
    case appsurface::Type::Reply: {
        auto q =
            std::find_if(app.queries.begin(), app.queries.end(), [&](const PendingQuery& p) { return p.serial == h.serial; });
        // Parts of an answer no one waits for any more are dropped.
        if (q == app.queries.end()) return;
        q->answer += m.payload;
        AppAnswer a;
        if (q->answer.size() > kMaxAnswerBytes) a.status = AppAnswer::Status::TooLarge;
        else if (!h.more) {
            a.status = AppAnswer::Status::Answered;
            a.text = std::move(q->answer);
        } else {
            q->deadline = NSRunLoop::mainRunLoop()->now() + q->timeout;
            return;
        }
        finished->emplace_back(std::move(q->done), std::move(a));
        app.queries.erase(q);
        break;
    }
    default:
        break;
    }
}

void RunningApps::tell(Finished& finished) {
    for (auto& [done, answer] : finished)
        if (done) done(answer);
    finished.clear();
}

void RunningApps::readApp(const std::string& identifier) {
    RunningApp* a = find(identifier);
    if (!a) return;
    int before = a->shown;
    unsigned named = 0;
    Finished finished;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        bool closed = false;
        std::optional<appsurface::Message> m = appsurface::receive(a->fd.get(), &closed);
        if (closed) {
            end(identifier);
            tell(finished);
            return;
        }
        if (!m) break;
        take(*a, *m, &named, &finished);
        // A typing callback may have ended the app.
        if (!(a = find(identifier))) {
            tell(finished);
            return;
        }
    }
    if (named) {
        // Only the newest frame goes on screen; every other buffer of the turn, and the
        // one shown before, goes back to the app once the screen has let go of it.
        if (before >= 0) named |= 1u << before;
        a->releases |= named & ~(1u << a->shown);
        if (onFrame_) onFrame_(*a);
        a = find(identifier);
    }
    if (a) flushReleases(*a);
    keepSweeping();
    tell(finished);
}

void RunningApps::flushReleases(RunningApp& app) {
    for (uint32_t b = 0; b < static_cast<uint32_t>(appsurface::kBufferCount); ++b) {
        if (!(app.releases & (1u << b))) continue;
        appsurface::Header r;
        r.type = appsurface::Type::Release;
        r.buffer = b;
        // Never blocks: a full socket means the app does not read; the sweep tries again.
        if (!appsurface::send(app.fd.get(), r)) return;
        app.releases &= ~(1u << b);
    }
}

void RunningApps::ask(const std::string& identifier, std::string_view question, double timeout, AnswerHandler done) {
    RunningApp* a = find(identifier);
    appsurface::Header q;
    q.type = appsurface::Type::Query;
    q.serial = nextSerial_++;
    if (!a || !appsurface::send(a->fd.get(), q, question)) {
        // Told from the loop, as every answer is.
        AppAnswer none;
        none.status = a ? AppAnswer::Status::NoAnswer : AppAnswer::Status::Gone;
        NSRunLoop::mainRunLoop()->post([done = std::move(done), none] {
            if (done) done(none);
        });
        return;
    }
    PendingQuery p;
    p.serial = q.serial;
    p.timeout = timeout;
    p.deadline = NSRunLoop::mainRunLoop()->now() + timeout;
    p.done = std::move(done);
    a->queries.push_back(std::move(p));
    keepSweeping();
}

void RunningApps::sweep() {
    double now = NSRunLoop::mainRunLoop()->now();
    Finished finished;
    for (auto& [id, a] : apps_) {
        flushReleases(a);
        for (auto q = a.queries.begin(); q != a.queries.end();) {
            if (q->deadline > now) {
                ++q;
                continue;
            }
            finished.emplace_back(std::move(q->done), AppAnswer{AppAnswer::Status::NoAnswer, {}});
            q = a.queries.erase(q);
        }
    }
    keepSweeping();
    tell(finished);
}

void RunningApps::keepSweeping() {
    bool needed = false;
    for (const auto& [id, a] : apps_) needed = needed || a.releases || !a.queries.empty();
    if (needed && !sweeper_) sweeper_ = NSTimer::scheduledTimerWithTimeInterval(0.02, true, [this](NSTimer*) { sweep(); });
    if (!needed && sweeper_) {
        sweeper_->invalidate();
        sweeper_ = nullptr;
    }
}

void RunningApps::end(const std::string& identifier) {
    auto it = apps_.find(identifier);
    if (it == apps_.end()) return;
    RunningApp a = std::move(it->second);
    apps_.erase(it);
    // The screen lets go of the frames before they are unmapped.
    if (onExit_) onExit_(identifier);
    NSRunLoop::mainRunLoop()->removeFileDescriptor(a.fd.get());
    a.fd.reset();
    ::kill(a.pid, SIGKILL);
    int status = 0;
    while (::waitpid(a.pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
        std::fprintf(stderr, "SpringBoard: %s ended by signal %d\n", identifier.c_str(), WTERMSIG(status));
    ::munmap(const_cast<uint8_t*>(a.buffers), appsurface::kSurfaceBytes);
    device::Location pidFile(appFile(identifier, ".pid"));
    ::unlinkat(pidFile.parent(), pidFile.name(), 0);
    Finished finished;
    for (PendingQuery& q : a.queries) finished.emplace_back(std::move(q.done), AppAnswer{AppAnswer::Status::Gone, {}});
    keepSweeping();
    tell(finished);
}

void RunningApps::terminateAll() {
    // SpringBoard is going: no one is left to tell.
    for (auto& [id, a] : apps_) a.queries.clear();
    // A copy of the name: end() erases the entry that holds it.
    while (!apps_.empty()) end(std::string(apps_.begin()->first));
}
