#pragma once
// The home-screen process: builds the screens, loads the extensions, serves the
// control socket and draws frames while something moves.
#include "platform/springboard/BulletinStore.h"
#include "platform/springboard/ControlServer.h"
#include "platform/springboard/DesktopApps.h"
#include "platform/springboard/InstalledApps.h"
#include "platform/springboard/RunningApps.h"
#include "platform/springboard/ScreenGestures.h"

#include "platform/objc/Object.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class AppHostView;
namespace uikit {
class DisplayLink;
}
class BBObserver;
class NotificationServer;
struct DesktopNotification;
class HomeScreenView;
class LockScreenView;
class NotificationCenterView;
class SBBannerContextView;
class SBBulletinBannerController;
class SBBulletinListItem;
class SBLockScreenNotificationListController;
class UITouch;
class UIView;
class UIWindow;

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
    bool locked() const { return locked_; }
    bool notificationCentreOpen() const { return ncOpen_; }
    size_t bulletinCount() const;
    bool idle() const;

    // Serves the desktop's notifications on the session bus (org.freedesktop.Notifications),
    // taking the name over with replace; false with the reason when another server keeps it.
    bool startNotificationServer(bool replace, std::string* message);
    // The server's state, for status and tests; null when it was never started.
    const NotificationServer* notificationServer() const { return notificationServer_.get(); }

private:
    objc::Strong<SBBulletinListItem> makeItem(objc::Object* bulletin);
    // The reply line; given replyNow, it is sent through it as soon as it is known.
    std::string post(const sbcontrol::Request& r, const ControlServer::Responder* replyNow = nullptr);
    void setLocked(bool locked);
    void setNotificationCentreOpen(bool open);
    // Touches the heartbeat file every second from the main loop, so that the
    // supervisor sees the loop turn (and restarts a SpringBoard that hangs).
    void startHeartbeat();
    // Puts the bulletin store's bulletins back into the lock screen's list (at start).
    void restoreBulletins();
    void clearAll();
    // One app's notifications leave the lock screen and Notification Centre.
    void clearApp(const std::string& identifier);
    std::string status() const;
    // Draws one frame offscreen (for the display link) and counts it.
    void drawFrame();
    // Counts a frame drawn (offscreen by drawFrame, or by the window itself) and times
    // the first one that shows a banner waiting for it.
    void noteFrame(double renderSeconds);
    void watchBannerFirstFrame(SBBannerContextView* banner);
    void onTouch(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase);
    void onKey(const std::string& key);
    // Apps: started or brought to the front, sent to the back, their input and inspection.
    std::string launchApp(const std::string& identifier);
    void showApp(const std::string& identifier);
    void goHome();
    void onAppFrame(RunningApp& app);
    void onAppExit(const std::string& identifier);
    // The device's keyboard types into the front app only while one of its text inputs
    // is first responder; otherwise its keys are SpringBoard's (H goes home, L locks).
    void updateKeyboardOwner();
    // Input for the front app; counts it, so an idle answer asked before it is stale.
    bool sendToApp(const appsurface::Header& header, std::string_view payload = {});
    // Sends text to the front app in parts; an error line, or empty.
    std::string sendTextToApp(const std::string& text);
    // Whether the front app said it is idle since its last input; asks again, never waits.
    bool appIdle() const;
    // The ui reply once the front app answered (or did not).
    std::string uiReply(const std::string& app, const AppAnswer& answer);
    void onAppTouch(UITouch& touch, UITouchPhase phase);
    bool onAppKey(const std::string& key);
    bool onIconTap(UITouch& touch, UITouchPhase phase);
    std::string frontApp() const;
    std::string typeText(const std::string& text);
    std::string pressKey(const std::string& key);
    std::string inspect();
    std::string appStatus() const;
    // A desktop notification as a bulletin (new, or an update of the one it replaces); its id.
    uint32_t postDesktopNotification(const DesktopNotification& n);
    // The bulletin leaves banners, the lock screen and Notification Centre; false when it was not there.
    bool removeBulletin(long id);
    // Desktop notifications whose rows are cleared (of one app, or all when empty) close as dismissed.
    void closeClearedDesktopNotifications(const std::string& identifier);
    // A tap on a lock-screen or Notification Centre row invokes its desktop notification's default action.
    void noteRowTap(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase);

    InstalledApps apps_;                                        // /Applications
    objc::Strong<UIWindow> window_;                             // the screen
    objc::Strong<HomeScreenView> home_;                         // icons
    objc::Strong<LockScreenView> lock_;                         // clock and list
    objc::Strong<NotificationCenterView> nc_;                   // the pulled-down sheet
    objc::Strong<UIView> bannerLayer_;                          // banners, above everything (touches pass where none is)
    objc::Strong<SBBulletinBannerController> bannerController_; // banners
    objc::Strong<SBLockScreenNotificationListController> listController_; // lock-screen list
    objc::Strong<BBObserver> observer_;                                   // hands bulletins over
    ControlServer server_;                                                // the control socket
    ScreenGestures gestures_;                                             // what the finger asks for
    std::vector<std::string> extensions_;                                 // libraries the loader opened
    bool locked_ = false;                                                 // the lock screen is up
    bool ncOpen_ = false;                                                 // Notification Centre is down
    bool windowMode_ = false;                                             // frames go to a window
    long nextBulletinID_ = 1;                                             // for the next bulletin
    BulletinStore bulletins_;                                             // the bulletins kept across restarts
    int heartbeatFd_ = -1;                               // the watchdog's heartbeat file, touched as the loop turns
    int runFd_ = -1;                                     // the device's /var/run, opened inside the root
    std::unique_ptr<uikit::DisplayLink> displayLink_;    // offscreen frames while something changes, or null
    unsigned long frames_ = 0;                           // frames drawn
    double renderSeconds_ = 0;                           // time spent drawing them
    double recentRender_ = 0;                            // smoothed time of one frame, seconds
    double lastRender_ = 0;                              // time of the last frame, seconds
    objc::Weak<SBBannerContextView> awaitingFirstFrame_; // banner not yet drawn on screen
    double postedAt_ = 0;                                // when its bulletin came
    double bannerLatency_ = -1;                          // post to first frame with it, seconds
    mutable RunningApps running_;                        // the apps' processes
    objc::Strong<AppHostView> appHost_;                  // the front app's frames, over the home screen
    std::string front_;                                  // the app in front, empty for the home screen
    enum class AppTouch {
        None,
        App,
        System,
        BottomEdge
    };
    AppTouch appTouch_ = AppTouch::None;                     // who owns the touch on the app
    CGPoint appTouchStart_;                                  // where it began
    bool wentHome_ = false;                                  // a bottom-edge swipe has gone home already
    CGPoint iconTouchStart_;                                 // where a touch on the home screen began
    mutable uint64_t appInputs_ = 0;                         // input sent to the front app, and changes of front
    mutable bool idleAsked_ = false;                         // an idle question to the front app is out
    mutable uint64_t idleAnsweredFor_ = ~uint64_t(0);        // appInputs_ when the answered question was asked
    mutable std::string idleAnsweredBy_;                     // the app that answered it
    mutable bool appSaidIdle_ = false;                       // what it answered
    double lastAppRender_ = -1;                              // run-loop time an app's frame was last drawn at once
    std::string launching_;                                  // app started, its first frame not yet on screen
    std::chrono::steady_clock::time_point launchedAt_;       // when its launch was asked for
    double launchLatency_ = -1;                              // launch to first frame on screen, seconds
    DesktopApps desktopApps_;                                // programs of the desktop that posted
    std::unique_ptr<NotificationServer> notificationServer_; // the desktop's notifications, or null
    CGPoint rowTouchStart_;                                  // where the touch on a list began
};
