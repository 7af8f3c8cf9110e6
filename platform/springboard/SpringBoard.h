#pragma once
// The home-screen process: owns the screen, the bulletin feeds, the app host, the
// desktop's notification bridge and the control commands, and wires them together;
// loads the extensions, serves the control socket and keeps the heartbeat.
#include "platform/foundation/UniqueFd.h"
#include "platform/springboard/AppHost.h"
#include "platform/springboard/BulletinFeeds.h"
#include "platform/springboard/ControlCommands.h"
#include "platform/springboard/ControlServer.h"
#include "platform/springboard/InstalledApps.h"
#include "platform/springboard/NotificationBridge.h"
#include "platform/springboard/Screen.h"
#include "platform/springboard/ScreenGestures.h"

#include <string>
#include <vector>

class NotificationServer;
class UITouch;

class SpringBoard {
public:
    SpringBoard();
    ~SpringBoard();

    // Builds everything, loads the extensions and opens the control socket; false with a message.
    bool start(bool window, std::string* error);
    // The reply line to one request.
    std::string handle(const sbcontrol::Request& request);
    // Takes the requests that need the front app's answer (ui, type) and replies when it
    // comes or its deadline passes; false for every other request (handle() answers it).
    bool handleLater(const sbcontrol::Request& request, const ControlServer::Responder& respond);

    // Runtime state, for status and tests.
    bool locked() const { return screen_.locked(); }
    bool notificationCenterOpen() const { return screen_.notificationCenterOpen(); }
    size_t bulletinCount() const { return feeds_.count(); }
    bool idle() const;

    // Serves the desktop's notifications on the session bus (org.freedesktop.Notifications),
    // taking the name over with replace; false with the reason when another server keeps it.
    bool startNotificationServer(bool replace, std::string* message) { return bridge_.start(replace, message); }
    // The server's state, for status and tests; null when it was never started.
    const NotificationServer* notificationServer() const { return bridge_.server(); }

private:
    // The control commands and what each does with the parts.
    std::vector<ControlCommands::Row> commandRows();
    std::string status() const;
    // The finger and the keyboard do what the control commands do, through handle().
    void onTouch(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase);
    void onKey(const std::string& key);
    // Opens the device's /var/run and marks this SpringBoard started there; true when
    // one had started since the device booted (this start is a respring).
    bool openRunFolder();
    // Touches the heartbeat file every second from the main loop, so that the
    // supervisor sees the loop turn (and restarts a SpringBoard that hangs).
    void startHeartbeat();

    InstalledApps apps_;                  // /Applications
    Screen screen_;                       // the window and its layers
    BulletinFeeds feeds_;                 // bulletins to banners, lists and the store
    ControlServer server_;                // the control socket
    ControlCommands commands_;            // what its requests do
    ScreenGestures gestures_;             // what the finger asks for
    AppHost host_;                        // the apps and their input (they end before the socket goes)
    NotificationBridge bridge_;           // the desktop's notifications
    std::vector<std::string> extensions_; // libraries the loader opened
    foundation::UniqueFd heartbeatFd_;    // the watchdog's heartbeat file, touched as the loop turns
    foundation::UniqueFd runFd_;          // the device's /var/run, opened inside the root
};
