#pragma once
// Runs of devicectl (or another program) for the tests and the benchmarks: the arguments
// go to the program as they are, through no shell; its standard output, and its standard
// error when kept, come back through pipes; the leak checker of the sanitizer build gets
// the project's suppressions, since the device's programs keep the caches of fontconfig,
// Pango and the session bus to the end.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// What one run gave.
struct CtlResult {
    int code = -1;   // exit status (-1: did not start or did not exit)
    std::string out; // standard output
    std::string err; // standard error (empty unless kept)
};

// How a run goes.
struct RunOptions {
    bool keepErrors = true;               // standard error into err; else it stays the caller's
    std::vector<std::string> environment; // for this run: "NAME=VALUE" sets NAME, "NAME" alone removes it
    std::string folder;                   // the working folder; empty: the caller's
};

// A program of this build (bin/NAME).
inline std::string buildProgram(const std::string& name) { return std::string(PARLUME_BUILD_DIR) + "/bin/" + name; }

// A program started with its output on pipes. finish() reads them to their end and waits
// for it; a run never finished is finished when the object goes.
class ProgramRun {
public:
    // program: a path, or a name looked up in PATH; args: what follows argv[0].
    ProgramRun(const std::string& program, std::vector<std::string> args, const RunOptions& options = {}) {
        std::string_view base = program;
        if (size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
        args.insert(args.begin(), std::string(base));
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::string lsan =
            std::string("LSAN_OPTIONS=suppressions=") + PARLUME_SOURCE_DIR + "/scripts/lsan.supp:print_suppressions=0";
        std::vector<std::string> changes = options.environment;
        changes.insert(changes.begin(), lsan);
        auto nameOf = [](std::string_view e) { return e.substr(0, e.find('=')); };
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) {
            bool changed = false;
            for (const std::string& c : changes) changed = changed || nameOf(*e) == nameOf(c);
            if (!changed) env.push_back(*e);
        }
        for (std::string& c : changes)
            if (c.find('=') != std::string::npos) env.push_back(c.data());
        env.push_back(nullptr);

        int out[2] = {-1, -1}, err[2] = {-1, -1};
        if (pipe2(out, O_CLOEXEC) != 0) return;
        if (options.keepErrors && pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (err[1] >= 0) posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.folder.c_str());
        pid_t pid = -1;
        bool found = program.find('/') != std::string::npos;
        int rc = found ? posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), env.data())
                       : posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        if (err[1] >= 0) ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (rc == 0) pid_ = pid;
    }
    ProgramRun(ProgramRun&& o) noexcept
        : pid_(std::exchange(o.pid_, -1)), out_(std::exchange(o.out_, -1)), err_(std::exchange(o.err_, -1)) {}
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() { finish(); }

    // The program's process id; -1 when it did not start or has been waited for.
    pid_t pid() const { return pid_; }

    // Everything it wrote, and its exit status once it has ended.
    CtlResult finish() {
        CtlResult r;
        // Both pipes are read together: a program filling one while the other is read
        // would otherwise wait forever.
        while (out_ >= 0 || err_ >= 0) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            drain(fds[0], out_, r.out);
            drain(fds[1], err_, r.err);
        }
        closeAll();
        if (pid_ > 0) {
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return r;
    }

private:
    // Appends what fd has to text; closes it at its end.
    static void drain(const pollfd& p, int& fd, std::string& text) {
        if (fd < 0 || p.revents == 0) return;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }
    void closeAll() {
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
        out_ = err_ = -1;
    }

    pid_t pid_ = -1; // the program, -1 when it did not start or was waited for
    int out_ = -1;   // read end of its standard output
    int err_ = -1;   // read end of its standard error, -1 when not kept
};

// One whole run of program.
inline CtlResult runProgram(const std::string& program, std::vector<std::string> args, const RunOptions& options = {}) {
    return ProgramRun(program, std::move(args), options).finish();
}

// devicectl --root root args.
inline CtlResult runDevicectl(const std::string& root, std::vector<std::string> args, const RunOptions& options = {}) {
    args.insert(args.begin(), {"--root", root});
    return runProgram(buildProgram("devicectl"), std::move(args), options);
}

} // namespace testsupport
