#pragma once
// The desktop's notifications on the device: each one the notification server hands
// over is posted as a bulletin (or updates the one it replaces) from an app entry of its
// program; the server is told when its bulletin's banner or rows go, and when a row is tapped.
#include "platform/springboard/DesktopApps.h"
#include "platform/springboard/ScreenGestures.h"

#include <cstdint>
#include <memory>
#include <string>

class BulletinFeeds;
class InstalledApps;
class NotificationServer;
class Screen;
class UITouch;
struct DesktopNotification;

class NotificationBridge {
public:
    NotificationBridge(Screen& screen, BulletinFeeds& feeds, InstalledApps& apps);
    ~NotificationBridge();
    NotificationBridge(const NotificationBridge&) = delete;
    NotificationBridge& operator=(const NotificationBridge&) = delete;

    // Serves the desktop's notifications on the session bus, taking the name over with
    // replace; false with the reason when another server keeps it.
    bool start(bool replace, std::string* message);
    // Stops serving (SpringBoard is going).
    void stop();
    // The server's state; null when it was never started.
    const NotificationServer* server() const { return server_.get(); }

    // A desktop notification as a bulletin (new, or an update of the one it replaces); its id.
    uint32_t post(const DesktopNotification& n);
    // The bulletin leaves banners, the lock screen and Notification Centre; false when it was not there.
    bool remove(long id);
    // Rows of one app (or of all, when empty) are about to be cleared: their desktop
    // notifications close as dismissed.
    void willClear(const std::string& identifier);
    // They were cleared: the entries of desktop programs among them go.
    void didClear(const std::string& identifier);
    // A tap on a lock-screen or Notification Centre row invokes its desktop notification's default action.
    void noteRowTap(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase);

private:
    Screen& screen_;                             // the lists a row tap lands on
    BulletinFeeds& feeds_;                       // where the notifications show
    InstalledApps& apps_;                        // the device's apps, the programs' entries among them
    DesktopApps desktopApps_;                    // programs of the desktop that posted
    std::unique_ptr<NotificationServer> server_; // the desktop's notifications, or null
    CGPoint rowTouchStart_;                      // where the touch on a list began
};
