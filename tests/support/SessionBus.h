#pragma once
// A private session bus for the tests and benchmarks of the desktop's notification
// server: a dbus-daemon listening in a folder of the caller's, stopped when the object
// goes. It does not change the environment; the caller points DBUS_SESSION_BUS_ADDRESS
// at address().
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class SessionBus {
public:
    // quietErrors: the daemon's standard error goes to /dev/null instead of the caller's.
    explicit SessionBus(const std::string& folder, bool quietErrors = false) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--print-address",
                                         "--address=unix:dir=" + folder};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (quietErrors) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "dbus-daemon", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        spawned_ = rc == 0;
        if (!spawned_) pid_ = 0;
        // The daemon prints its address once it listens.
        char c;
        while (spawned_ && read(out[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
        close(out[0]);
    }
    ~SessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // True when dbus-daemon was started (its pipe made and the program found).
    bool spawned() const { return spawned_; }
    // The address it listens on; empty when it did not start.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;        // the dbus-daemon, 0 when none
    bool spawned_ = false; // see spawned()
    std::string address_;  // see address()
};

} // namespace testsupport
