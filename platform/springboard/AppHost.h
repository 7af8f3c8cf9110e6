#pragma once
// The apps on SpringBoard's screen: launching one or bringing it to the front, sending
// it home, the touches and keys that go to the app in front (and those on its frame that
// stay SpringBoard's), who owns the device's keyboard, and the questions asked of the
// front app (its view tree, the view at a point, whether it is idle or takes text).
#include "platform/springboard/ControlServer.h"
#include "platform/springboard/RunningApps.h"

#include "platform/graphics/Geometry.h"
#include "platform/uikit/UITouch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class InstalledApps;
class Screen;

// The front app's figures of status.
struct AppFigures {
    std::string front;             // the app in front, empty for the home screen
    size_t apps = 0;               // apps running
    std::vector<double> latencies; // commit-to-screen delays of its latest frames, seconds
    double launchLatency = -1;     // launch to first frame on screen of the last launch, seconds; -1 unmeasured
};

class AppHost {
public:
    // Who a touch on the app's frame belongs to, decided where it begins.
    enum class TouchOwner {
        None,      // no app is in front
        App,       // the app
        System,    // SpringBoard: the status bar (a pull from there opens Notification Centre)
        BottomEdge // the strip whose upward swipe goes home (a tap on it is still the app's)
    };
    static TouchOwner touchOwner(bool appInFront, CGPoint begin);
    // The bottom-edge strip's height, and how far up a swipe from it goes home.
    static constexpr double kBottomEdge = 20;
    static constexpr double kHomeSwipe = 40;

    AppHost(Screen& screen, InstalledApps& apps);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // Takes the screen's app view and the apps' processes over (after Screen::build).
    void build();
    // Touches on the app's status bar go here (SpringBoard's own gestures).
    void setSystemTouchHandler(std::function<void(UITouch&, UITouchPhase)> fn) { systemTouch_ = std::move(fn); }
    // The apps end at once (SpringBoard is going), while the screen they are shown on still stands.
    void terminateAll();

    // Starts the app or brings it to the front: the reply line.
    std::string launch(const std::string& identifier);
    void goHome();
    // The app in front, empty while the home screen, the lock screen or Notification Centre is.
    std::string frontApp() const;
    // The lock screen or Notification Centre came or went: the front app's input is stale.
    void noteCoverChanged();

    // The reply lines of type, key and ui when nothing needs the front app's answer.
    std::string typeText(const std::string& text);
    std::string pressKey(const std::string& key);
    std::string inspect();
    // Takes ui, hit and type while an app is in front and replies once it answers (or
    // its deadline passes); false for the rest.
    bool answerLater(const sbcontrol::Request& request, const ControlServer::Responder& respond);

    // A touch on the home screen: launches the app whose icon it taps; true when it was
    // taken (it never is: the home screen's gestures see every touch).
    bool onIconTap(UITouch& touch, UITouchPhase phase);
    // A key of the device's keyboard while none of the app's text inputs has it; true when taken.
    bool onKey(const std::string& key);
    // Whether the front app said it is idle since its last input; asks again, never waits.
    bool appIdle() const;
    AppFigures figures() const;

private:
    void show(const std::string& identifier);
    void onAppFrame(RunningApp& app);
    void onAppExit(const std::string& identifier);
    void onAppTouch(UITouch& touch, UITouchPhase phase);
    // The device's keyboard types into the front app only while one of its text inputs
    // is first responder; otherwise its keys are SpringBoard's (H goes home, L locks).
    void updateKeyboardOwner();
    // Input for the front app; counts it, so an idle answer asked before it is stale.
    bool sendToApp(const appsurface::Header& header, std::string_view payload = {});
    // Sends text to the front app in parts; an error line, or empty.
    std::string sendTextToApp(const std::string& text);
    // The ui reply once the front app answered (or did not).
    std::string uiReply(const std::string& app, const AppAnswer& answer);

    // The touch on the app's frame now.
    struct Touch {
        TouchOwner owner = TouchOwner::None; // who owns it
        CGPoint start;                       // where it began
        bool wentHome = false;               // a bottom-edge swipe has gone home already
    };
    // The last idle question to the front app.
    struct IdleQuestion {
        bool asked = false;                  // one is out
        uint64_t answeredFor = ~uint64_t(0); // appInputs_ when the answered one was asked
        std::string answeredBy;              // the app that answered it
        bool saidIdle = false;               // what it answered
    };
    // The last launch of an app not running yet.
    struct Launch {
        std::string launching;                    // app started, its first frame not yet on screen
        std::chrono::steady_clock::time_point at; // when its launch was asked for
        double latency = -1;                      // launch to first frame on screen, seconds
    };

    Screen& screen_;                                          // where the apps show
    InstalledApps& apps_;                                     // what can be launched
    mutable RunningApps running_;                             // the apps' processes
    std::string front_;                                       // the app in front, empty for the home screen
    Touch touch_;                                             // see Touch
    CGPoint iconTouchStart_;                                  // where a touch on the home screen began
    mutable uint64_t appInputs_ = 0;                          // input sent to the front app, and changes of front
    mutable IdleQuestion idle_;                               // see IdleQuestion
    Launch launch_;                                           // see Launch
    std::function<void(UITouch&, UITouchPhase)> systemTouch_; // see setSystemTouchHandler()
};
