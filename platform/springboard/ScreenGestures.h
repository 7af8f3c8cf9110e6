#pragma once
// Recognises the home-screen process's own gestures from the touches that reach its
// screens: pulling Notification Centre down from the top edge and pushing it back up,
// sliding or double-tapping the lock screen open, tapping or flicking a banner away.
// One touch completes at most one gesture.
#include "platform/graphics/Geometry.h"
#include "platform/uikit/UITouch.h"

class ScreenGestures {
public:
    // Where a touch landed.
    enum class Surface {
        HomeScreen,
        LockScreen,
        NotificationCenter,
        Banner
    };
    // What a touch asked for.
    enum class Gesture {
        None,
        OpenNotificationCenter,
        CloseNotificationCenter,
        Unlock,
        DismissBanner
    };

    // A pull that starts this close to the top opens Notification Centre...
    static constexpr double kTopEdge = 30;
    // ...once it has gone this far down; as far up closes it.
    static constexpr double kPullDistance = 40;
    // How far right a slide on the lock screen must go.
    static constexpr double kSlideDistance = 100;
    // A touch that moves less is a tap.
    static constexpr double kTapSlop = 10;
    // How far up a banner is flicked to leave.
    static constexpr double kFlickDistance = 20;

    // One phase of a touch on surface, at p (window points). Returns the gesture the touch
    // completed with this phase, if any: pulls while the finger moves, the rest when it lifts.
    Gesture feed(Surface surface, UITouchPhase phase, CGPoint p, long tapCount);

    // How far the lock screen follows the finger now: the rightward way of a touch
    // still down that began on the lock screen and moves more sideways than up or
    // down; 0 otherwise (also once the touch has lifted).
    double lockScreenSlide() const;

private:
    Gesture pull(CGPoint d) const;
    Gesture release(CGPoint d, long tapCount) const;

    Surface surface_ = Surface::HomeScreen; // where the touch began
    CGPoint start_;                         // where it began
    CGPoint last_;                          // where it is now
    bool tracking_ = false;                 // a touch is down and has completed nothing yet
};
