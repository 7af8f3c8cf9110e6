#pragma once
// The device's launch daemon: keeps one SpringBoard running until the device shuts down.
#include <string>

namespace devicectl {

struct SupervisorConfig {
    std::string root;        // the device root
    std::string springboard; // host path of the SpringBoard program
    bool window = false;     // show the screen in a window instead of offscreen
    std::string libraryPath; // folder of the platform's libraries, for programs that the device holds as
                             // copies away from it (installed apps); empty: their own run paths suffice
    int reportFd = -1;       // gets "ok\n" once the supervisor holds the device and recorded its pid,
                             // or one line saying why it cannot; then closed (-1: none)
};

// Runs in the calling process, which becomes "launchd": locks the device's
// /var/run/launchd.lock for its whole life (one supervisor per root; the open
// descriptor is also how pid files are told to be this device's), records its pid, starts
// SpringBoard and starts it again whenever it exits; on SIGTERM, SIGINT or SIGHUP
// stops SpringBoard, removes the pid files and returns.
int runSupervisor(const SupervisorConfig& config);

} // namespace devicectl
