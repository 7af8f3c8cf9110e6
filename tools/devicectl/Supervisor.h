#pragma once
// The device's launch daemon: keeps one SpringBoard running until the device shuts down.
#include <string>

namespace devicectl {

struct SupervisorConfig {
    std::string root;         // the device root
    std::string springboard;  // host path of the SpringBoard program
    bool window = false;      // show the screen in a window instead of offscreen
};

// Runs in the calling process, which becomes "launchd": records its pid, starts
// SpringBoard and starts it again whenever it exits; on SIGTERM, SIGINT or SIGHUP
// stops SpringBoard, removes the pid files and returns.
int runSupervisor(const SupervisorConfig& config);

} // namespace devicectl
