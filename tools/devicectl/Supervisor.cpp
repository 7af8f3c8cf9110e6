#include "Supervisor.h"

#include "DeviceRoot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace devicectl {

namespace {

using Clock = std::chrono::steady_clock;

pid_t startSpringBoard(const SupervisorConfig& c, const sigset_t& original) {
    std::string log = hostPath(c.root, "/var/log/SpringBoard.log");
    pid_t supervisor = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Child: it must not outlive the supervisor, even when the supervisor is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != supervisor) _exit(127);
    sigprocmask(SIG_SETMASK, &original, nullptr);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
    }
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 0);
    setenv("PARLUME_DEVICE_ROOT", c.root.c_str(), 1);
    setenv("PARLUME_DISPLAY", c.window ? "window" : "offscreen", 1);
    // The window's class (X11) and app id (Wayland), which the desktop entry's StartupWMClass names.
    setenv("SDL_VIDEO_X11_WMCLASS", "parlume", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "parlume", 0);
    if (!c.libraryPath.empty()) {
        const char* old = std::getenv("LD_LIBRARY_PATH");
        setenv("LD_LIBRARY_PATH", (c.libraryPath + (old && *old ? ":" + std::string(old) : "")).c_str(), 1);
    }
    char* argv[] = {const_cast<char*>("SpringBoard"), nullptr};
    execv(c.springboard.c_str(), argv);
    std::fprintf(stderr, "launchd: cannot start %s: %s\n", c.springboard.c_str(), std::strerror(errno));
    _exit(127);
}

// Tells boot how the start went, once.
void report(foundation::UniqueFd& fd, const std::string& line) {
    if (!fd) return;
    std::string out = line + "\n";
    ssize_t n;
    while ((n = ::write(fd.get(), out.data(), out.size())) < 0 && errno == EINTR) {}
    fd.reset();
}

// How long SpringBoard's main loop may stand still before the watchdog restarts it.
constexpr double kWatchdogSeconds = 10;
constexpr const char* kHeartbeat = "/var/run/springboard.heartbeat";

// Seconds since SpringBoard's main loop last turned, as its heartbeat file says;
// a heartbeat older than the process counts from its start.
double heartbeatAge(const SupervisorConfig& c, double startedWall) {
    struct stat st {};
    double beat = startedWall;
    if (::stat(hostPath(c.root, kHeartbeat).c_str(), &st) == 0)
        beat = std::max(beat, static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - beat;
}

double wallNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void sleepFor(double seconds) {
    timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

} // namespace

int runSupervisor(const SupervisorConfig& c) {
    prctl(PR_SET_NAME, "launchd");
    sigset_t wanted, original;
    sigemptyset(&wanted);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&wanted, s);
    sigprocmask(SIG_BLOCK, &wanted, &original);
    foundation::UniqueFd reportFd(c.reportFd);
    // Held for the supervisor's whole life: livePid() knows this device's supervisor by it.
    foundation::Result<foundation::UniqueFd> lock = lockDeviceFile(c.root, kSupervisorLock, false);
    if (!lock) {
        report(reportFd, "another supervisor runs this device");
        return 1;
    }
    if (!writePid(c.root, "launchd", getpid())) {
        std::string why = "cannot write " + hostPath(c.root, "/var/run/launchd.pid") + ": " + std::strerror(errno);
        std::fprintf(stderr, "launchd: %s\n", why.c_str());
        report(reportFd, why);
        return 1;
    }
    // A fresh boot: the first SpringBoard is not a respring (it leaves this marker for the next).
    ::unlink(hostPath(c.root, "/var/run/springboard.started").c_str());

    pid_t child = 0;
    int quickExits = 0; // exits within a second of starting, in a row
    Clock::time_point started{};
    double startedWall = 0; // the same, on the wall clock that file times use
    bool stopping = false;

    auto launch = [&] {
        // A SpringBoard that keeps failing at start is retried more slowly.
        if (quickExits > 3) {
            double wait = std::min(2.0, 0.2 * (quickExits - 3));
            std::fprintf(stderr, "launchd: SpringBoard failed %d times in a row within a second of starting; waiting %.1f s\n",
                         quickExits, wait);
            sleepFor(wait);
        }
        started = Clock::now();
        startedWall = wallNow();
        child = startSpringBoard(c, original);
        if (child > 0 && !writePid(c.root, "SpringBoard", child))
            std::fprintf(stderr, "launchd: cannot record SpringBoard's pid: %s\n", std::strerror(errno));
    };
    launch();
    report(reportFd, "ok");

    while (true) {
        siginfo_t info{};
        timespec tick{1, 0};
        int s = sigtimedwait(&wanted, &info, &tick);
        if (s < 0) {
            // As the phone's watchdog does: a SpringBoard whose main loop stands still is restarted.
            if (errno == EAGAIN && !stopping && child > 0) {
                double age = heartbeatAge(c, startedWall);
                if (age >= kWatchdogSeconds) {
                    std::fprintf(stderr, "launchd: SpringBoard (pid %d) has not turned its main loop for %.0f s; restarting it\n",
                                 static_cast<int>(child), age);
                    kill(child, SIGKILL);
                }
            }
            continue;
        }
        if (s == SIGCHLD) {
            int status = 0;
            pid_t done;
            while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
                if (done != child) continue;
                child = 0;
                writePid(c.root, "SpringBoard", 0);
                double lived = std::chrono::duration<double>(Clock::now() - started).count();
                // A respring (killall's SIGTERM, or an interrupt) is deliberate: it is no failure.
                bool deliberate = WIFSIGNALED(status) &&
                                  (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGHUP);
                if (!deliberate) quickExits = lived < 1.0 ? quickExits + 1 : 0;
            }
            if (!stopping && child == 0) launch();
            if (stopping && child == 0) break;
        } else {
            if (stopping) continue;
            stopping = true;
            if (child == 0) break;
            kill(child, SIGTERM);
            // Wait up to three seconds for an orderly exit, then end it.
            timespec timeout{3, 0};
            sigset_t chld;
            sigemptyset(&chld);
            sigaddset(&chld, SIGCHLD);
            while (child != 0) {
                int r = sigtimedwait(&chld, &info, &timeout);
                if (r < 0 && errno == EAGAIN) {
                    kill(child, SIGKILL);
                    timeout = {1, 0};
                }
                int status = 0;
                pid_t done;
                while ((done = waitpid(-1, &status, WNOHANG)) > 0)
                    if (done == child) child = 0;
            }
            writePid(c.root, "SpringBoard", 0);
            break;
        }
    }
    writePid(c.root, "launchd", 0);
    return 0;
}

} // namespace devicectl
