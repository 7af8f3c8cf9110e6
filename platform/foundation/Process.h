#pragma once
// Starting programs of the device. The program is named by a device path, so
// that "/usr/bin/killall" runs the device's own program.
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Starts the program at devicePath with argv (argv[0] included, as given) and
// the current environment. 0 with *pid set, or an errno value (ENOENT, EACCES,
// EINVAL for an empty argv ...). pid may be null.
int posix_spawn_device(pid_t* pid, std::string_view devicePath, const std::vector<std::string>& argv);
// Sets the process's real and effective user (group) id, as setuid(2) (setgid(2)) do:
// 0, or an errno value (EPERM for a process that may not take that id).
int setuid_process(uid_t uid);
int setgid_process(gid_t gid);
// Waits for the child to end, retrying on EINTR; 0 with *status set (may be
// null) as waitpid() gives it, or an errno value.
int waitpid_device(pid_t pid, int* status);
