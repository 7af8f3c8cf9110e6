#pragma once
// One finger (a mouse click here) on the screen.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

class UIView;
class UIWindow;

enum class UITouchPhase : long {
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4
};

class UITouch : public objc::NSObject {
    OBJC_CLASS_DECLARE(UITouch)
public:
    UITouch() = default;
    ~UITouch() override;

    // Where the touch is, in the coordinates of view (the window's when view is null).
    CGPoint locationInView(UIView* view) const;
    // Where it was before its last move (where it began, until it moves), likewise.
    CGPoint previousLocationInView(UIView* view) const;
    CGPoint windowLocation() const { return location_; }
    CGPoint previousWindowLocation() const { return previous_; }
    long tapCount() const { return tapCount_; }
    UITouchPhase phase() const { return phase_; }
    // The view hit-testing chose when the touch began; null once it is gone.
    UIView* view() const;
    UIWindow* window() const;

    // Set by the window that delivers the touch.
    void setWindowLocation(CGPoint p) { location_ = p; }
    void setPreviousWindowLocation(CGPoint p) { previous_ = p; }
    void setTapCount(long n) { tapCount_ = n; }
    void setPhase(UITouchPhase p) { phase_ = p; }
    void setView(UIView* v);
    void setWindow(UIWindow* w);

private:
    CGPoint location_;                         // in window coordinates (points)
    CGPoint previous_;                         // location_ before the last move
    long tapCount_ = 1;                        // quick successive clicks at one place
    UITouchPhase phase_ = UITouchPhase::Began; // where in its life the touch is
    objc::Weak<UIView> view_;                  // the hit view
    objc::Weak<UIView> window_;                // the window it belongs to
};
