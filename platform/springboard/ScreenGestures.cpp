#include "ScreenGestures.h"

#include <cmath>

ScreenGestures::Gesture ScreenGestures::feed(Surface surface, UITouchPhase phase, CGPoint p, long tapCount) {
    last_ = p;
    if (phase == UITouchPhase::Began) {
        surface_ = surface;
        start_ = p;
        tracking_ = true;
        return Gesture::None;
    }
    if (!tracking_) return Gesture::None;
    CGPoint d{p.x - start_.x, p.y - start_.y};
    Gesture g = Gesture::None;
    switch (phase) {
    case UITouchPhase::Moved:
        g = pull(d);
        break;
    case UITouchPhase::Ended:
        g = pull(d);
        if (g == Gesture::None) g = release(d, tapCount);
        tracking_ = false;
        break;
    case UITouchPhase::Cancelled:
        tracking_ = false;
        break;
    default:
        break;
    }
    if (g != Gesture::None) tracking_ = false;
    return g;
}

double ScreenGestures::lockScreenSlide() const {
    if (!tracking_ || surface_ != Surface::LockScreen) return 0;
    double dx = last_.x - start_.x, dy = last_.y - start_.y;
    return dx > 0 && dx > std::fabs(dy) ? dx : 0;
}

ScreenGestures::Gesture ScreenGestures::pull(CGPoint d) const {
    bool vertical = std::fabs(d.y) > std::fabs(d.x);
    if (!vertical) return Gesture::None;
    if (surface_ == Surface::NotificationCenter) return -d.y >= kPullDistance ? Gesture::CloseNotificationCenter : Gesture::None;
    if (start_.y < kTopEdge && d.y >= kPullDistance) return Gesture::OpenNotificationCenter;
    return Gesture::None;
}

ScreenGestures::Gesture ScreenGestures::release(CGPoint d, long tapCount) const {
    bool tap = std::hypot(d.x, d.y) < kTapSlop;
    switch (surface_) {
    case Surface::LockScreen:
        if (d.x >= kSlideDistance && std::fabs(d.y) < d.x) return Gesture::Unlock;
        if (tap && tapCount >= 2) return Gesture::Unlock;
        return Gesture::None;
    case Surface::Banner:
        if (tap || (-d.y >= kFlickDistance && -d.y > std::fabs(d.x))) return Gesture::DismissBanner;
        return Gesture::None;
    default:
        return Gesture::None;
    }
}
