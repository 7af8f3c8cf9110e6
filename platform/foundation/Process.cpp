#include "Process.h"

#include "Device.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int posix_spawn_device(pid_t* pid, std::string_view devicePath, const std::vector<std::string>& argv) {
    if (devicePath.empty() || argv.empty()) return EINVAL;
    // The program the path leads to inside the device, links resolved there.
    std::optional<std::string> resolved = device::resolvedPath(devicePath);
    if (!resolved) return ENOENT;
    const std::string& program = *resolved;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    int rc = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (rc == 0 && pid) *pid = child;
    return rc;
}

int waitpid_device(pid_t pid, int* status) {
    int st = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &st, 0);
        if (r == pid) break;
        // A signal can interrupt the wait before the child ends, so it starts again.
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? errno : ECHILD;
    }
    if (status) *status = st;
    return 0;
}

int setuid_process(uid_t uid) { return ::setuid(uid) == 0 ? 0 : errno; }
int setgid_process(gid_t gid) { return ::setgid(gid) == 0 ? 0 : errno; }
