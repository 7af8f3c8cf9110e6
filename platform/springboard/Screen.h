#pragma once
// SpringBoard's screen: the window and its layers, bottom to top the home screen, the
// front app's frames, the lock screen, Notification Centre and the banners. It shows
// and hides the lock screen and Notification Centre, draws frames offscreen while
// something changes (a window draws its own) and keeps the frame figures.
#include "platform/springboard/FrameStats.h"
#include "platform/springboard/InstalledApps.h"

#include "platform/objc/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace uikit {
class DisplayLink;
}
class AppHostView;
class HomeScreenView;
class LockScreenView;
class NotificationCenterView;
class UIImage;
class UIView;
class UIWindow;

// The screen's figures of status.
struct ScreenFigures {
    unsigned long frames = 0;           // frames drawn
    double recentRender = 0;            // smoothed time of one, seconds
    double lastRender = 0;              // time of the last one, seconds
    double bannerLatency = -1;          // post to first frame with its banner, seconds; -1 unmeasured
    unsigned long partialFrames = 0;    // frames drawn in part
    unsigned long damageChecked = 0;    // of those, compared with a full redraw
    unsigned long damageMismatches = 0; // of those, not equal byte for byte
};

class Screen {
public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 568;
    static constexpr double kFrameInterval = 1.0 / 60;
    // The status bar at the top: SpringBoard's, above an app too.
    static constexpr double kStatusBarHeight = 20;

    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Makes the window and its layers, the home screen showing the apps.
    void build(const std::vector<InstalledApp>& apps, objc::Strong<UIImage> wallpaper);
    // Puts the window up and draws the first frame; offscreen (or when no window could
    // open), frames are drawn from then on while anything changes. Starts the clocks.
    void show(bool windowMode);

    UIWindow* window() const { return window_.get(); }
    HomeScreenView* home() const { return home_.get(); }
    LockScreenView* lock() const { return lock_.get(); }
    NotificationCenterView* notificationCenter() const { return nc_.get(); }
    AppHostView* appView() const { return appView_.get(); }
    UIView* bannerLayer() const { return bannerLayer_.get(); }

    bool locked() const { return locked_; }
    bool notificationCenterOpen() const { return ncOpen_; }
    void setLocked(bool locked);
    void setNotificationCenterOpen(bool open);
    // Runs as the lock screen comes up, before anything of the screen changes.
    void setOnLock(std::function<void()> fn) { onLock_ = std::move(fn); }
    // Runs when the lock screen or Notification Centre comes or goes (an app in front is
    // covered or uncovered by it).
    void setOnCoverChanged(std::function<void()> fn) { onCoverChanged_ = std::move(fn); }

    // Scrolls the list on top (Notification Centre, else the lock screen's); false on the home screen.
    bool scrollBy(double dy);
    // Whether a list of the screen is still scrolling by itself.
    bool scrolling() const;
    // The status bar's time hides while a banner covers the status bar.
    void setStatusBarCovered(bool covered);
    // A new frame of an app goes on screen now rather than at the next frame interval,
    // but at most once an interval: an app that sends frames without end gets no more of the screen.
    void drawAppFrameSoon();

    FrameStats& stats() { return stats_; }
    // The frame figures of status, with the window's counts of frames drawn in part.
    ScreenFigures figures() const;
    const FrameStats& stats() const { return stats_; }

private:
    // Draws one frame offscreen (for the display link) and counts it.
    void drawFrame();

    objc::Strong<UIWindow> window_;                   // the screen
    objc::Strong<HomeScreenView> home_;               // icons
    objc::Strong<LockScreenView> lock_;               // clock and list
    objc::Strong<NotificationCenterView> nc_;         // the pulled-down sheet
    objc::Strong<AppHostView> appView_;               // the front app's frames, over the home screen
    objc::Strong<UIView> bannerLayer_;                // banners, above everything (touches pass where none is)
    std::unique_ptr<uikit::DisplayLink> displayLink_; // offscreen frames while something changes, or null
    FrameStats stats_;                                // frames drawn and banner latency
    bool locked_ = false;                             // the lock screen is up
    bool ncOpen_ = false;                             // Notification Centre is down
    double lastAppRender_ = -1;                       // run-loop time an app's frame was last drawn at once
    std::function<void()> onLock_;                    // see setOnLock()
    std::function<void()> onCoverChanged_;            // see setOnCoverChanged()
};
