// devicectl [--root DIR] COMMAND ...: boots, drives and shuts down a device.
#include "AppCommands.h"
#include "CommandTable.h"
#include "ControlClient.h"
#include "DeviceRoot.h"
#include "MediaModule.h"
#include "Supervisor.h"

#include "platform/springboard/ControlProtocol.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// posix_spawn in respring hands this environment on to the device's killall.
extern char** environ;

namespace {

using namespace devicectl;
using Clock = std::chrono::steady_clock;

// boot installs this one, or removes it under --no-extension; the app named below is installed on
// either path.
constexpr const char* kExtension = "ParlumePro";
constexpr const char* kApp = "Parlume";

void usage(FILE* to = stderr) {
    std::fputs("usage: devicectl [--root DIR] COMMAND\n"
               "  boot [--window [--scale 1|2]] [--no-extension]   start the device, return when SpringBoard is ready;\n"
               "                                     installs or updates ParlumePro and Parlume.app first\n"
               "       [--notification-server [--replace]]  SpringBoard serves the desktop's notifications\n"
               "       [--hold-banners]              banners stay until dismissed (for tests; also PARLUME_HOLD_BANNERS=1)\n"
               "       [--foreground]                stay the device's supervisor until it stops (for a service manager)\n"
               "  shutdown                           stop the device\n"
               "  post --app ID [--title T] [--message M]\n"
               "  lock | unlock | nc open|close | scroll DY | clear | dismiss\n"
               "  tap X Y [COUNT] | drag X1 Y1 X2 Y2   a finger on the screen, in points (320 x 568); COUNT (1 to 10)\n"
               "                                     is the tap count of the one touch sent (2: a double tap)\n"
               "  screenshot FILE.png                the whole screen, 640 x 1136 pixels\n"
               "  respring                           restart SpringBoard through the device's killall\n"
               "  spoken [--since T]                 the sentences spoken (since T, seconds since 1970), one a line\n"
               "  status | wait-idle [--timeout S]   both wait for a SpringBoard that is coming back (a respring)\n"
               "  prefs                              every preference file: value, validity, effect\n"
               "  prefs set NAME VALUE | prefs unset NAME   change one as the app would\n"
               "  --help                             this text\n",
               to);
    appUsage(to);
}

// A usage error: the reason in one line, then the usage.
int usageError(const std::string& reason) {
    std::fprintf(stderr, "devicectl: %s\n", reason.c_str());
    usage();
    // 2 tells a script that the command line was wrong; the failures found in this file while a
    // command runs give 1.
    return 2;
}

// Seconds since t with their fraction. The steady clock keeps the timeouts below right when the
// wall clock is changed.
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string socketPath(const std::string& root) { return hostPath(root, sbcontrol::kSocketPath); }

// The pid that SpringBoard reports, or 0 while it does not answer.
long springBoardPid(const std::string& root) {
    std::optional<sbcontrol::Reply> r = ask(root, "ping", 2);
    // No answer, a refusal, no fields and an absent first field all become 0, so callers have one
    // case to test.
    if (!r || !r->ok || r->fields.empty() || !r->fields[0]) return 0;
    return std::strtol(r->fields[0]->c_str(), nullptr, 10);
}

// Waits until a SpringBoard other than `previous` answers.
bool waitReady(const std::string& root, long previous, double timeout) {
    auto start = Clock::now();
    // The time is looked at between pings, so the wait can overrun the timeout by the length of
    // one ping.
    while (since(start) < timeout) {
        long pid = springBoardPid(root);
        // With previous 0 the first answer will do. respring passes the old pid, say 812, so
        // answers from 812 are passed over until another process answers.
        if (pid != 0 && pid != previous) return true;
        // The supervisor records itself a moment after boot forks it.
        if (since(start) > 5 && livePid(root, "launchd") == 0) return false;
        // Kept short because boot and respring print the elapsed time, which includes this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void reportNotificationServer(const std::string& root);
std::string notificationServerState(const std::string& root);

// Puts fd on the standard descriptor target. When fd already is target (target was closed,
// so open() gave its number), dup2 would leave it close-on-exec: that flag is cleared instead.
void putOnto(int fd, int target) {
    if (fd == target) ::fcntl(target, F_SETFD, 0);
    else ::dup2(fd, target);
}

// boot --foreground: this process becomes the device's supervisor, so that whoever started
// it (a service manager, a terminal) holds the device's main process and its exit ends the
// device. A child says when SpringBoard is ready, keeping the boot lock until then.
int superviseInForeground(const std::string& root, const SupervisorConfig& config, foundation::UniqueFd bootLock,
                          Clock::time_point start) {
    std::fflush(nullptr);
    pid_t supervisor = getpid();
    pid_t reporter = fork();
    if (reporter < 0) {
        std::perror("devicectl: fork");
        return 1;
    }
    if (reporter == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != supervisor) _exit(1);
        if (!waitReady(root, 0, 60)) {
            std::fputs("devicectl: SpringBoard did not become ready; see var/log/SpringBoard.log\n", stderr);
            _exit(1);
        }
        std::printf("ready in %.0f ms\n", since(start) * 1000);
        if (std::getenv("PARLUME_NOTIFICATION_SERVER")) reportNotificationServer(root);
        std::fflush(nullptr);
        _exit(0);
    }
    bootLock.reset();
    // The supervisor's own messages go where a background boot puts them.
    foundation::UniqueFd null(open("/dev/null", O_RDONLY | O_CLOEXEC));
    foundation::UniqueFd log(
        open(hostPath(root, "/var/log/launchd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (null) putOnto(null.get(), 0);
    if (log) {
        putOnto(log.get(), 1);
        putOnto(log.get(), 2);
    }
    // One that is a standard descriptor now (it was closed, so open() gave its number) stays.
    if (null.get() <= 2) (void)null.release();
    if (log.get() <= 2) (void)log.release();
    return runSupervisor(config);
}

int boot(const std::string& root, bool window, bool extension, bool foreground, bool* wasRunning) {
    auto start = Clock::now();
    if (std::string linked = linkedRunFolder(root); !linked.empty()) {
        std::fprintf(stderr, "devicectl: %s is a symbolic link; the device's %s must be its own folder\n",
                     hostPath(root, linked).c_str(), linked.c_str());
        return 1;
    }
    // One boot at a time per root: a second one waits here, then finds the device running.
    std::error_code dirError;
    std::filesystem::create_directories(hostPath(root, "/var/run"), dirError);
    foundation::Result<foundation::UniqueFd> bootLock = lockDeviceFile(root, kBootLock, true);
    if (!bootLock) {
        std::fprintf(stderr, "devicectl: %s\n", bootLock.error().message.c_str());
        return 1;
    }
    if (pid_t running = livePid(root, "launchd"); running != 0 && foreground) {
        // Nothing to supervise here: the device's main process is another one.
        std::fprintf(stderr, "devicectl: the device at %s already runs, supervised by pid %d\n", root.c_str(),
                     static_cast<int>(running));
        return 1;
    }
    if (livePid(root, "launchd") != 0) {
        if (waitReady(root, 0, 30)) {
            std::printf("already running\n");
            *wasRunning = true;
            return 0;
        }
        std::fputs("devicectl: the device runs but SpringBoard does not answer\n", stderr);
        return 1;
    }
    std::string error;
    bool fresh = isNewDevice(root);
    if (mediaInstall(root, kApp, kExtension, extension) != 0 || mediaPrepareBoot(root, fresh) != 0) return 1;

    std::string springboard = springBoardProgram();
    if (access(springboard.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "devicectl: %s is missing\n", springboard.c_str());
        return 1;
    }
    // Installed, the apps are copies inside the device, away from the libraries they link.
    SupervisorConfig config{root, springboard, window, installedLayout() ? libraryFolder() : std::string(), -1};
    if (foreground) return superviseInForeground(root, config, std::move(*bootLock), start);
    // Held until devicectl exits, as before the descriptor had an owner: a boot waiting on it
    // then finds this device started and its notification server reported.
    (void)bootLock->release();
    std::fflush(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::perror("devicectl: pipe");
        return 1;
    }
    foundation::UniqueFd reportRead(pipeEnds[0]), reportWrite(pipeEnds[1]);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("devicectl: fork");
        return 1;
    }
    if (pid == 0) {
        setsid();
        // Detached from whoever ran boot: its terminal and pipes stay free.
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        int log = open(hostPath(root, "/var/log/launchd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (null >= 0) dup2(null, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // Nothing of the caller's (pipes in particular) stays open in the daemon,
        // but for the pipe on which it says whether it started.
        dup2(reportWrite.get(), 3);
        fcntl(3, F_SETFD, FD_CLOEXEC);
        close_range(4, ~0u, 0);
        // The device daemon's life is its own; a second fork keeps it from being the boot's child.
        if (fork() != 0) _exit(0);
        config.reportFd = 3;
        _exit(runSupervisor(config));
    }
    reportWrite.reset();
    int status = 0;
    waitpid(pid, &status, 0);
    std::string started;
    char buf[512];
    ssize_t n;
    while ((n = read(reportRead.get(), buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) started.append(buf, static_cast<size_t>(n));
    reportRead.reset();
    if (!started.empty() && started.back() == '\n') started.pop_back();
    if (started != "ok") {
        std::fprintf(stderr, "devicectl: the device did not start: %s\n",
                     started.empty() ? "its supervisor exited; see var/log/launchd.log" : started.c_str());
        return 1;
    }
    if (!waitReady(root, 0, 60)) {
        std::fputs("devicectl: SpringBoard did not become ready; see var/log/SpringBoard.log\n", stderr);
        return 1;
    }
    std::printf("ready in %.0f ms\n", since(start) * 1000);
    return 0;
}

// SpringBoard's notificationServer= status, or "off" when it was not asked to serve.
std::string notificationServerState(const std::string& root) {
    std::optional<sbcontrol::Reply> r = ask(root, "status", 5);
    std::string state = "off";
    if (r && r->ok)
        for (const sbcontrol::Field& f : r->fields)
            if (f && f->rfind("notificationServer=", 0) == 0) state = f->substr(19);
    return state;
}

// boot --notification-server of a device that was running already: 0 when it serves; else 1,
// saying so, since whoever asked (the session bus starting the server, say) gets no server.
int reportRunningNotificationServer(const std::string& root) {
    std::string state = notificationServerState(root);
    if (state == "serving") {
        std::printf("notification server: serving org.freedesktop.Notifications\n");
        return 0;
    }
    std::fprintf(stderr,
                 "devicectl: the device at %s runs without serving the desktop's notifications (%s); "
                 "shut it down (devicectl --root %s shutdown) and boot it with --notification-server\n",
                 root.c_str(),
                 state == "off" ? "it was booted without --notification-server" : ("notificationServer=" + state).c_str(),
                 root.c_str());
    return 1;
}

// Says whether SpringBoard got the desktop's notification server name.
void reportNotificationServer(const std::string& root) {
    std::string state = notificationServerState(root);
    if (state == "serving") std::printf("notification server: serving org.freedesktop.Notifications\n");
    else
        std::fprintf(stderr,
                     "devicectl: notification server %s: another server owns org.freedesktop.Notifications (or there is no "
                     "session bus); the device goes on without it (--replace takes the name over; "
                     "var/log/SpringBoard.log says more)\n",
                     state.c_str());
}

// A device that does not run counts as shut down, so the command can be repeated without an error.
int shutdown(const std::string& root) {
    pid_t pid = livePid(root, "launchd");
    if (pid == 0) return 0;
    // On SIGTERM the supervisor itself stops SpringBoard and removes the pid files; the loop waits
    // for that to show.
    kill(pid, SIGTERM);
    auto start = Clock::now();
    while (livePid(root, "launchd") != 0) {
        if (since(start) > 10) {
            // SIGKILL gives the supervisor no chance to tidy up, so the steps here do it in its
            // place. SpringBoard is killed second, when no supervisor is left to start it again.
            kill(pid, SIGKILL);
            writePid(root, "launchd", 0);
            pid_t sb = livePid(root, "SpringBoard");
            if (sb) kill(sb, SIGKILL);
            writePid(root, "SpringBoard", 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::unlink(socketPath(root).c_str());
    return 0;
}

int respring(const std::string& root) {
    if (!isRunning(root)) return notRunning(root);
    long before = springBoardPid(root);
    if (before == 0) {
        std::fputs("devicectl: SpringBoard does not answer\n", stderr);
        return 1;
    }
    auto start = Clock::now();
    std::string killall = hostPath(root, "/usr/bin/killall");
    char* argv[] = {const_cast<char*>("killall"), const_cast<char*>("SpringBoard"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, killall.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "devicectl: cannot run %s\n", killall.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fputs("devicectl: killall failed\n", stderr);
        return 1;
    }
    if (!waitReady(root, before, 60)) {
        std::fputs("devicectl: SpringBoard did not come back\n", stderr);
        return 1;
    }
    std::printf("ready in %.0f ms\n", since(start) * 1000);
    return 0;
}

int waitIdle(const std::string& root, double timeout) {
    auto start = Clock::now();
    while (since(start) < timeout) {
        // A SpringBoard being brought back (after a respring) is waited for, within the timeout.
        std::optional<sbcontrol::Reply> r = askAcrossRestarts(root, "status", timeout - since(start));
        if (!r && !isRunning(root)) return notRunning(root);
        if (!r || !r->ok) {
            std::fputs("devicectl: SpringBoard does not answer\n", stderr);
            return 1;
        }
        for (const sbcontrol::Field& f : r->fields)
            if (f && *f == "idle=1") return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fputs("devicectl: still busy\n", stderr);
    return 1;
}

// Prints one sentence of the journal on a line, whole, with nothing a terminal would act on.
void printSpoken(const char* text, size_t size, void*) {
    std::string line = escapedText(std::string_view(text, size)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Gives mediaPrefs a plain function to call, with the reason as a C string, so its refusals look
// like the ones made here.
int usageErrorFromModule(const char* reason) { return usageError(reason); }

int bootCommand(const std::string& root, Arguments& a) {
    if (a.has("--replace") && !a.has("--notification-server")) return usageError("--replace goes with --notification-server");
    if (a.has("--scale") && !a.has("--window")) return usageError("--scale goes with --window");
    if (a.has("--scale") && a.options["--scale"] != "1" && a.options["--scale"] != "2") return usageError("--scale is 1 or 2");
    // The window's pixels a point reach SpringBoard through the supervisor, as the display mode does.
    if (a.has("--scale")) setenv("PARLUME_WINDOW_SCALE", a.options["--scale"].c_str(), 1);
    // SpringBoard inherits the setting (and the session bus address) through the device's supervisor.
    if (a.has("--notification-server")) setenv("PARLUME_NOTIFICATION_SERVER", a.has("--replace") ? "replace" : "1", 1);
    if (a.has("--hold-banners")) setenv("PARLUME_HOLD_BANNERS", "1", 1);
    bool foreground = a.has("--foreground");
    bool wasRunning = false;
    int booted = boot(root, a.has("--window"), !a.has("--no-extension"), foreground, &wasRunning);
    if (booted == 0 && wasRunning && std::getenv("PARLUME_NOTIFICATION_SERVER")) return reportRunningNotificationServer(root);
    if (booted == 0 && !foreground && std::getenv("PARLUME_NOTIFICATION_SERVER")) reportNotificationServer(root);
    return booted;
}

int postCommand(const std::string& root, Arguments& a) {
    if (!a.has("--app")) return usageError("post needs --app ID");
    auto field = [&](const char* k) { return a.has(k) ? sbcontrol::Field{a.options[k]} : sbcontrol::Field{}; };
    return printReply(ask(root, sbcontrol::formatLine("post", {field("--app"), field("--title"), field("--message")})), root);
}

int spokenCommand(const std::string& root, Arguments& a) {
    if (a.has("--since") && !isNumber(a.options["--since"])) return usageError("--since needs a time in seconds since 1970");
    return mediaSpoken(root, a.has("--since") ? std::atof(a.options["--since"].c_str()) : 0, printSpoken, nullptr);
}

int waitIdleCommand(const std::string& root, Arguments& a) {
    if (a.has("--timeout") && !isNumber(a.options["--timeout"])) return usageError("--timeout needs a number of seconds");
    return waitIdle(root, a.has("--timeout") ? std::atof(a.options["--timeout"].c_str()) : 15);
}

int tapCommand(const std::string& root, Arguments& a) {
    if (a.has("--text")) {
        long index = 0;
        if (a.has("--index")) {
            const std::string& k = a.options["--index"];
            char* end = nullptr;
            index = std::strtol(k.c_str(), &end, 10);
            if (k.empty() || *end) return usageError("--index needs a whole number");
        }
        return tapShowing(root, a.options["--text"], index);
    }
    if (a.has("--index")) return usageError("--index goes with --text");
    std::vector<std::string>& xy = a.free;
    if (xy.size() == 2) xy.push_back("1");
    return printReply(ask(root, sbcontrol::formatLine("tap", {xy[0], xy[1], xy[2]})), root);
}

int screenshotCommand(const std::string& root, Arguments& a) {
    std::error_code ec;
    std::string file = std::filesystem::absolute(a.free[0], ec).string();
    return printReply(askAcrossRestarts(root, sbcontrol::formatLine("screenshot", {file}), 30), root);
}

// A request of the command's word and its free arguments, as they are.
int forward(const std::string& root, const std::string& cmd, const Arguments& a) {
    std::vector<sbcontrol::Field> fields(a.free.begin(), a.free.end());
    return printReply(ask(root, sbcontrol::formatLine(cmd, fields)), root);
}

using Handler = std::function<int(const std::string& root, Arguments& a)>;

// What each command of the table does, once its arguments are checked.
const std::map<std::string, Handler>& handlers() {
    auto forwarding = [](const char* cmd) {
        return [cmd](const std::string& root, Arguments& a) { return forward(root, cmd, a); };
    };
    auto toFront = [](const char* cmd) {
        return [cmd](const std::string& root, Arguments& a) { return sendToFront(root, cmd, a.free[0]); };
    };
    static const std::map<std::string, Handler> table = {
        {"boot", bootCommand},
        {"shutdown", [](const std::string& root, Arguments&) { return shutdown(root); }},
        {"post", postCommand},
        {"lock", forwarding("lock")},
        {"unlock", forwarding("unlock")},
        {"nc", forwarding("nc")},
        {"scroll", forwarding("scroll")},
        {"clear", forwarding("clear")},
        {"dismiss", forwarding("dismiss")},
        {"tap", tapCommand},
        {"drag", forwarding("drag")},
        {"screenshot", screenshotCommand},
        {"respring", [](const std::string& root, Arguments&) { return respring(root); }},
        {"spoken", spokenCommand},
        {"status", [](const std::string& root, Arguments&) { return printReply(askAcrossRestarts(root, "status", 30), root); }},
        {"wait-idle", waitIdleCommand},
        {"prefs", [](const std::string& root, Arguments& a) { return mediaPrefs(root, a.free, usageErrorFromModule); }},
        {"launch", toFront("launch")},
        {"home", [](const std::string& root, Arguments&) { return goHome(root); }},
        {"type", toFront("type")},
        {"key", toFront("key")},
        {"press", toFront("press")},
        {"ui", [](const std::string& root, Arguments& a) { return showTree(root, a.has("--json")); }},
    };
    return table;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
    if (!args.empty() && args[0] == "help") {
        usage(stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--root") return usageError("--root needs DIR");
    std::optional<std::string> rootFlag;
    if (args.size() >= 2 && args[0] == "--root") {
        rootFlag = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usageError("no command given");
    std::string root = resolveRoot(rootFlag);
    const CommandInfo* command = findCommand(args[0]);
    auto handler = command ? handlers().find(command->name) : handlers().end();
    if (handler == handlers().end()) return usageError("unknown command " + args[0]);
    Arguments checked;
    std::string why;
    if (!checkArguments(*command, std::vector<std::string>(args.begin() + 1, args.end()), &checked, &why)) return usageError(why);
    return handler->second(root, checked);
}

// Fontconfig keeps its configuration cache for the life of the process; the leak
// checker of sanitizer builds is told not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Keeps the leak checker from listing the suppressions it used among the program's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
