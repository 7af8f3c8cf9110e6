// End-to-end: a booted device under hostile load (idle and slow peers on its
// control socket, concurrent boots, resprings in a row) stays reachable and
// loses nothing.
#include "platform/springboard/ControlProtocol.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    int code = -1;   // exit status
    std::string out; // standard output
    double ms = 0;   // how long it took
};

class HostileLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/parlume-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
    }
    void TearDown() override {
        // Held connections go first, then the device is stopped, and its root is deleted last so
        // that no running process loses its files. The error_code overload keeps a failed removal
        // from throwing.
        for (int fd : fds_) close(fd);
        devicectl({"shutdown"});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Starts devicectl with its standard output on a pipe; its errors are the test's.
    testsupport::ProgramRun spawn(std::vector<std::string> args) {
        testsupport::RunOptions options;
        options.keepErrors = false;
        args.insert(args.begin(), {"--root", root_});
        return testsupport::ProgramRun(testsupport::buildProgram("devicectl"), std::move(args), options);
    }
    static Outcome finish(testsupport::ProgramRun& run, Clock::time_point start) {
        testsupport::CtlResult r = run.finish();
        return {r.code, std::move(r.out), std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    }
    Outcome devicectl(std::vector<std::string> args) {
        auto start = Clock::now();
        testsupport::ProgramRun run = spawn(std::move(args));
        return finish(run, start);
    }
    void ok(std::vector<std::string> args) {
        Outcome r = devicectl(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.out;
    }
    std::string status(const std::string& key) {
        std::istringstream in(devicectl({"status"}).out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        return {};
    }
    // A connection to the device's control socket that this test holds open.
    int attach() {
        std::string sock = root_ + sbcontrol::kSocketPath;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        fds_.push_back(fd);
        return fd;
    }

    // Processes with that name started for this device (their environment names its root).
    // A file of /proc whole; empty when it cannot be read (its process has gone).
    static std::string procFile(const fs::path& path) {
        std::string text;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        ::close(fd);
        return text;
    }
    int processesOfDevice(const std::string& name) {
        int n = 0;
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::string pid = e.path().filename();
            if (!std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
            // Any process of the machine may end while it is read: its files then read as empty.
            std::string c = procFile(e.path() / "comm"), v = procFile(e.path() / "environ");
            std::string stat = procFile(e.path() / "stat");
            bool zombie = stat.find(") Z ") != std::string::npos;
            if (!zombie && c == name + "\n" && v.find(std::string("PARLUME_DEVICE_ROOT=") + root_ + '\0') != std::string::npos)
                ++n;
        }
        return n;
    }
    // A process of the test's own that carries a device process's name.
    static pid_t impostor(const char* name) {
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, name);
            for (;;) pause();
        }
        // Its name is set before anyone looks.
        for (int i = 0; i < 1000; ++i) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string c;
            std::getline(comm, c);
            if (c == name) break;
            usleep(1000);
        }
        return pid;
    }
    static bool alive(pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }
    void forge(const std::string& name, pid_t pid) { std::ofstream(root_ + "/var/run/" + name + ".pid") << pid << "\n"; }

    std::string root_;     // this test's device
    std::vector<int> fds_; // connections held open
};

TEST_F(HostileLoad, IdleAndSlowPeersCannotLockTheControlSocket) {
    ok({"boot", "--no-extension"});
    int attached = 0;
    for (int i = 0; i < 200; ++i) attached += attach() >= 0;
    for (int i = 0; i < 32; ++i) {
        int fd = attach();
        if (fd >= 0 && send(fd, "s", 1, MSG_NOSIGNAL) == 1) ++attached; // a slow request, never finished
    }
    EXPECT_GT(attached, 200);
    Outcome r = devicectl({"status"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("idle="), std::string::npos) << r.out;
    std::printf("status with %d idle and slow peers attached: %.1f ms\n", attached, r.ms);
    EXPECT_LT(r.ms, 1000);
}

TEST_F(HostileLoad, ARequestWithoutItsNewlineIsAnsweredAtEndOfInput) {
    ok({"boot", "--no-extension"});
    int fd = attach();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "ping", 4, MSG_NOSIGNAL), 4);
    // Closes only the sending side: the device sees end of input while the reply can still come
    // back. The read loop then runs until the device closes the connection.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) reply.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;
}

TEST_F(HostileLoad, ConcurrentBootsOfOneRootStartOneDevice) {
    auto start = Clock::now();
    std::vector<testsupport::ProgramRun> boots;
    for (int i = 0; i < 4; ++i) boots.push_back(spawn({"boot", "--no-extension"}));
    int ready = 0, already = 0;
    for (testsupport::ProgramRun& boot : boots) {
        Outcome r = finish(boot, start);
        EXPECT_EQ(r.code, 0) << r.out;
        ready += r.out.rfind("ready in", 0) == 0;
        already += r.out == "already running\n";
    }
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(already, 3);
    EXPECT_EQ(processesOfDevice("SpringBoard"), 1);
    ok({"shutdown"});
    EXPECT_EQ(processesOfDevice("SpringBoard"), 0);
}

TEST_F(HostileLoad, BootFailsWhenItCannotRecordItsSupervisor) {
    // A directory that is not empty can't be opened for writing, replaced by a renamed file or
    // removed with a plain rmdir, so the pid file can't be written.
    fs::create_directories(root_ + "/var/run/launchd.pid/blocked");
    Outcome r = devicectl({"boot", "--no-extension"});
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("ready"), std::string::npos) << r.out;
    EXPECT_EQ(processesOfDevice("SpringBoard"), 0);
}

// Every supervisor is called launchd: a pid file naming another process of that
// name (stale, or forged) never lets shutdown, boot or killall touch it.
TEST_F(HostileLoad, PidFilesAreTrustedOnlyForThisDevicesProcesses) {
    ok({"boot", "--no-extension"});
    pid_t board = impostor("SpringBoard"), daemon = impostor("launchd");
    std::string real;
    std::getline(std::ifstream(root_ + "/var/run/SpringBoard.pid"), real);
    forge("SpringBoard", board);
    EXPECT_NE(std::system((root_ + "/usr/bin/killall SpringBoard 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(alive(board));
    { std::ofstream(root_ + "/var/run/SpringBoard.pid") << real << "\n"; }
    ok({"shutdown"});
    EXPECT_EQ(processesOfDevice("SpringBoard"), 0);

    forge("launchd", daemon);
    ok({"shutdown"});
    EXPECT_TRUE(alive(daemon));
    Outcome booted = devicectl({"boot", "--no-extension"}); // a forged pid file is no running device
    EXPECT_EQ(booted.out.rfind("ready in", 0), 0u) << booted.out;
    EXPECT_EQ(processesOfDevice("SpringBoard"), 1);
    for (pid_t p : {board, daemon}) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
}

// Nothing outside can hang SpringBoard: a FIFO as a screenshot's file or as a
// filter in DynamicLibraries, a 2 GB sparse filter.
TEST_F(HostileLoad, FifosAndHugeFiltersCannotHangSpringBoard) {
    std::string libs = root_ + "/Library/MobileSubstrate/DynamicLibraries/";
    fs::create_directories(libs);
    // Opening a FIFO for reading blocks until a writer comes, and none does here.
    ASSERT_EQ(mkfifo((libs + "Hang.plist").c_str(), 0644), 0);
    { std::ofstream(libs + "Huge.plist"); }
    // 2ull << 30 is 2147483648 bytes; as a plain int the shift would overflow. The file is
    // extended without data being written to it.
    fs::resize_file(libs + "Huge.plist", 2ull << 30);
    Outcome booted = devicectl({"boot", "--no-extension"});
    ASSERT_EQ(booted.code, 0) << booted.out;
    std::printf("boot with a FIFO and a 2 GB filter: %.0f ms\n", booted.ms);

    std::string fifo = root_ + "/shot.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string sock = root_ + sbcontrol::kSocketPath;
    // Writing to a FIFO without a reader would block too. The request must come back as an error,
    // and the ping after it shows that SpringBoard still answers.
    auto shot = sbcontrol::roundTrip(sock, sbcontrol::formatLine("screenshot", {fifo}), 5);
    ASSERT_TRUE(shot) << "SpringBoard hangs on the FIFO";
    EXPECT_EQ(shot->rfind("error", 0), 0u) << *shot;
    auto ping = sbcontrol::roundTrip(sock, "ping", 5);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->rfind("ok ", 0), 0u);
    // A regular file still gets its picture.
    EXPECT_EQ(devicectl({"screenshot", root_ + "/real.png"}).code, 0);
    EXPECT_GT(fs::file_size(root_ + "/real.png"), 1000u);
}

// The supervisor restarts a SpringBoard whose main loop stops turning, and says why.
TEST_F(HostileLoad, TheWatchdogRestartsASpringBoardThatHangs) {
    ok({"boot", "--no-extension"});
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    std::string before = status("pid");
    ASSERT_FALSE(before.empty());
    // A stopped process still exists and its socket still takes connections, but it answers
    // nothing. Its exit can't give it away, so the restart has to come from the watchdog.
    ASSERT_EQ(kill(std::stoi(before), SIGSTOP), 0);
    std::string after;
    // Sleeps add up to 30 s at most, besides the time spent in the pings. A reply "ok 123" gives
    // "123", and the loop goes on until that differs from the old pid.
    for (int i = 0; i < 300 && (after.empty() || after == before); ++i) {
        usleep(100000);
        auto r = sbcontrol::roundTrip(root_ + sbcontrol::kSocketPath, "ping", 0.2);
        if (r && r->rfind("ok ", 0) == 0) after = r->substr(3);
    }
    EXPECT_NE(after, before);
    EXPECT_FALSE(after.empty());
    EXPECT_EQ(status("bulletins"), "1");
    std::ifstream in(root_ + "/var/log/launchd.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("SpringBoard (pid " + before + ") has not turned its main loop for"), std::string::npos) << log;
}

// Bulletin texts reach the terminal escaped: no escape sequence or control acts on it.
TEST_F(HostileLoad, UiPrintsBulletinTextsEscaped) {
    ok({"boot", "--no-extension"});
    ok({"post", "--app", "com.example.mail", "--title",
        "\x1b]0;pwned\x07\xc2\x9b"
        "2J \"q\"",
        "--message", "x"});
    ok({"lock"});
    ok({"wait-idle"});
    Outcome r = devicectl({"ui"});
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\"\\x1b]0;pwned\\x07\\u009b2J \\\"q\\\"\""), std::string::npos) << r.out;
    for (char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
}

// What writers killed before their rename left behind goes at boot.
TEST_F(HostileLoad, BootRemovesWhatKilledWritersLeftBehind) {
    std::string prefs = root_ + "/var/mobile/Library/Preferences/Parlume/";
    fs::create_directories(prefs);
    for (const char* n : {".BannerColour.txt.tmp-k1ll3d", ".Speech.txt.tmp-young1"}) std::ofstream(prefs + n) << "partial";
    // UTIME_OMIT leaves the access time alone; the modification time moves back 3600 s. The two
    // leftovers now differ in age, and only the old one may go.
    timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (prefs + ".BannerColour.txt.tmp-k1ll3d").c_str(), old, 0), 0);
    ok({"boot", "--no-extension"});
    EXPECT_FALSE(fs::exists(prefs + ".BannerColour.txt.tmp-k1ll3d"));
    EXPECT_TRUE(fs::exists(prefs + ".Speech.txt.tmp-young1")) << "a writer may still be at work";
}

// A respring or a crash brings the device back locked with its bulletins, and
// resprings in a row are never taken for a crash loop.
TEST_F(HostileLoad, RespringsComeBackLockedWithTheBulletinsAndAtFullSpeed) {
    ok({"boot", "--no-extension"});
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"post", "--app", "com.example.messages", "--title", "Ben", "--message", "On my way"});
    // Unlocked first, so that locked=1 after the first respring shows that the respring locked it.
    ok({"unlock"});
    std::vector<double> ready;
    for (int i = 0; i < 10; ++i) {
        Outcome r = devicectl({"respring"});
        ASSERT_EQ(r.code, 0) << r.out;
        // Parses from the first digit on, so "ready in 85 ms" gives 85. The figures are printed
        // and not checked against a limit.
        ready.push_back(std::atof(r.out.c_str() + r.out.find_first_of("0123456789")));
        EXPECT_EQ(status("locked"), "1") << "respring " << i;
        EXPECT_EQ(status("bulletins"), "2") << "respring " << i;
    }
    std::printf("respring ready in (ms):");
    for (double ms : ready) std::printf(" %.0f", ms);
    std::printf("\n");
    std::ifstream in(root_ + "/var/log/launchd.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("waiting"), std::string::npos) << log;

    // A crash loses nothing either; what was cleared stays cleared.
    std::string before = status("pid");
    ASSERT_EQ(std::system((root_ + "/usr/bin/killall -SEGV SpringBoard").c_str()), 0);
    // While SpringBoard is down the pid may come back empty, so the loop waits for one that is
    // neither empty nor the old one.
    for (int i = 0; i < 500 && (status("pid").empty() || status("pid") == before); ++i) usleep(10000);
    EXPECT_EQ(status("bulletins"), "2");
    EXPECT_EQ(status("locked"), "1");
    ok({"post", "--app", "com.example.mail", "--title", "Cleo", "--message", "Later"});
    // Clears all three bulletins; the respring must not bring back any that were saved earlier.
    ok({"clear"});
    ok({"respring"});
    EXPECT_EQ(status("bulletins"), "0");
}

// While the supervisor brings SpringBoard back, the commands that only look (status,
// wait-idle, ui, screenshot) wait for it within their timeout instead of failing.
TEST_F(HostileLoad, LookingCommandsWaitForTheSpringBoardThatIsComingBack) {
    ok({"boot", "--no-extension"});
    long launchd = 0, springBoard = 0;
    std::ifstream(root_ + "/var/run/launchd.pid") >> launchd;
    std::ifstream(root_ + "/var/run/SpringBoard.pid") >> springBoard;
    ASSERT_GT(launchd, 0);
    ASSERT_GT(springBoard, 0);
    // The supervisor is held, so that no SpringBoard comes back until the test says so.
    ASSERT_EQ(kill(static_cast<pid_t>(launchd), SIGSTOP), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(springBoard), SIGTERM), 0);
    for (int i = 0; i < 2000 && sbcontrol::roundTrip(root_ + sbcontrol::kSocketPath, "ping", 0.2); ++i) usleep(5000);

    std::vector<std::vector<std::string>> commands = {
        {"status"}, {"wait-idle"}, {"ui", "--json"}, {"screenshot", root_ + "/back.png"}};
    std::vector<testsupport::ProgramRun> running;
    auto start = Clock::now();
    for (const auto& c : commands) running.push_back(spawn(c));
        // Each has found SpringBoard away: it has ended (the fault) or sleeps before its next try.
#if defined(__x86_64__)
    const std::string sleeping = "230"; // clock_nanosleep
#elif defined(__aarch64__)
    const std::string sleeping = "115";
#else
    const std::string sleeping = "";
#endif
    for (const testsupport::ProgramRun& command : running) {
        pid_t pid = command.pid();
        for (int i = 0; i < 4000; ++i) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
            std::string nr;
            std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> nr;
            if (!sleeping.empty() && nr == sleeping) break;
            usleep(5000);
        }
        siginfo_t info{};
        EXPECT_FALSE(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            << "a command ended while SpringBoard was coming back";
    }
    ASSERT_EQ(kill(static_cast<pid_t>(launchd), SIGCONT), 0);
    for (size_t i = 0; i < running.size(); ++i) {
        Outcome r = finish(running[i], start);
        EXPECT_EQ(r.code, 0) << commands[i][0] << ": " << r.out;
    }
    EXPECT_NE(status("pid"), std::to_string(springBoard));
    EXPECT_TRUE(fs::exists(root_ + "/back.png"));

    // With no supervisor left, they fail at once and say why.
    ASSERT_EQ(kill(static_cast<pid_t>(launchd), SIGKILL), 0);
    for (int i = 0; i < 2000 && sbcontrol::roundTrip(root_ + sbcontrol::kSocketPath, "ping", 0.2); ++i) usleep(5000);
    Outcome gone = devicectl({"status"});
    EXPECT_EQ(gone.code, 1);
}

} // namespace
