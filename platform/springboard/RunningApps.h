#pragma once
// The apps SpringBoard has started: one process each, with its socket and shared frame
// buffers (see platform/uikit/AppSurface.h). Apps end with SpringBoard: each is started
// so that the kernel kills it when SpringBoard goes, and an app that exits or crashes
// is reaped and forgotten without disturbing anything else.
#include "platform/springboard/InstalledApps.h"
#include "platform/uikit/AppSurface.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct RunningApp {
    std::string identifier;            // the bundle identifier
    pid_t pid = 0;                     // its process
    int fd = -1;                       // SpringBoard's end of the socket
    const uint8_t* buffers = nullptr;  // the shared frame buffers, read-only here
    int shown = -1;                    // the buffer whose frame is on screen, -1 before the first
    int width = 0, height = 0, stride = 0; // that frame's pixels and row bytes
    double committedAt = 0;            // when the app committed it (steady clock)
    uint64_t frames = 0;               // frames received
};

class RunningApps {
public:
    RunningApps() = default;
    ~RunningApps();
    RunningApps(const RunningApps&) = delete;
    RunningApps& operator=(const RunningApps&) = delete;

    // Runs when an app sends a frame, and when one ends (after which it is gone).
    void setOnFrame(std::function<void(RunningApp&)> fn) { onFrame_ = std::move(fn); }
    void setOnExit(std::function<void(const std::string& identifier)> fn) { onExit_ = std::move(fn); }

    // Starts the app's executable; false with a message. Its pid goes to
    // /var/run/apps/<identifier>.pid, its log to /var/log/<identifier>.log.
    bool launch(const InstalledApp& app, std::string* error);
    RunningApp* find(const std::string& identifier);
    size_t count() const { return apps_.size(); }

    // Sends an input message; false when the app is gone or its queue is full.
    bool send(const std::string& identifier, const appsurface::Header& header, std::string_view payload = {});
    // Asks the app and waits for the answer up to timeout seconds (frames that arrive
    // meanwhile are taken as usual); nullopt when it does not answer.
    std::optional<std::string> query(const std::string& identifier, std::string_view question, double timeout);

    // Ends every app at once (SpringBoard is going).
    void terminateAll();
    // Removes what apps of an earlier SpringBoard left in /var/run/apps.
    static void removeStaleFiles();

private:
    // One message from the app; a Reply for serial goes to *answer (done set on its last part).
    void take(RunningApp& app, const appsurface::Message& m, uint64_t serial, std::string* answer, bool* done);
    void readApp(const std::string& identifier);
    void end(const std::string& identifier);

    std::map<std::string, RunningApp> apps_;           // by identifier
    uint64_t nextSerial_ = 1;                           // for the next query
    std::function<void(RunningApp&)> onFrame_;          // see setOnFrame()
    std::function<void(const std::string&)> onExit_;    // see setOnExit()
};
