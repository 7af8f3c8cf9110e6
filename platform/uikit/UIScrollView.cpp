#include "platform/uikit/UIScrollView.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

using objc::operator""_sel;

OBJC_CLASS_DEFINE(UIScrollView, UIView)

namespace {
// How stiff the rubber band is: a drag of d past the end shows as a little over half
// of it at first and never reaches the view's own extent.
constexpr double kRubberBand = 0.55;
constexpr double kSpringBackSeconds = 0.4;
constexpr double kAnimatedOffsetSeconds = 0.3;
constexpr double kFrameInterval = 1.0 / 60.0;

// With an extent of 500, a drag 100 past the end gives 100 * 0.55 / 500 = 0.11 and shows as (1 - 1
// / 1.11) * 500, about 49.5. An empty view shows no stretch, which also avoids dividing by zero.
double rubberBand(double excess, double extent) {
    if (extent <= 0) return 0;
    return (1.0 - 1.0 / (excess * kRubberBand / extent + 1.0)) * extent;
}
// The drag distance that shows as the stretch shown.
double rubberBandInverse(double shown, double extent) {
    if (extent <= 0) return 0;
    // An offset set directly may lie a whole extent or more past the end, where the inverse has no
    // finite value; the cap keeps the divisor from falling below 0.001.
    double f = std::min(shown / extent, 0.999);
    return extent / kRubberBand * (1.0 / (1.0 - f) - 1.0);
}
double easeOut(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }
// Both halves give 0.5 at t = 0.5, so the motion has no jump in the middle.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0; }
} // namespace

void UIScrollView::registerMethods(objc::ClassBuilder<UIScrollView>& b) {
    b.method<&UIScrollView::initWithFrame>("initWithFrame:");
    b.method<&UIScrollView::contentSize>("contentSize");
    b.method<&UIScrollView::setContentSize>("setContentSize:");
    b.method<&UIScrollView::contentOffset>("contentOffset");
    b.method<&UIScrollView::setContentOffset>("setContentOffset:");
    b.method<&UIScrollView::setContentOffsetAnimated>("setContentOffset:animated:");
    b.method<&UIScrollView::contentInset>("contentInset");
    b.method<&UIScrollView::setContentInset>("setContentInset:");
    b.method<&UIScrollView::bounces>("bounces");
    b.method<&UIScrollView::setBounces>("setBounces:");
    b.method<&UIScrollView::alwaysBounceVertical>("alwaysBounceVertical");
    b.method<&UIScrollView::setAlwaysBounceVertical>("setAlwaysBounceVertical:");
    b.method<&UIScrollView::alwaysBounceHorizontal>("alwaysBounceHorizontal");
    b.method<&UIScrollView::setAlwaysBounceHorizontal>("setAlwaysBounceHorizontal:");
    b.method<&UIScrollView::isScrollEnabled>("isScrollEnabled");
    b.method<&UIScrollView::setScrollEnabled>("setScrollEnabled:");
    b.method<&UIScrollView::delegate>("delegate");
    b.method<&UIScrollView::setDelegate>("setDelegate:");
    b.method<&UIScrollView::scrollBy>("scrollBy:");
}

UIScrollView::UIScrollView() = default;

UIScrollView::~UIScrollView() {
    // The timer's block holds the view only weakly, so the view can die while an animation runs;
    // this ends the timer without waiting for its next tick.
    if (timer_) timer_->invalidate();
}

objc::Strong<objc::Object> UIScrollView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, UIScrollView::classObject(), "initWithFrame:"_sel, frame);
    // The initialiser may hand back another object, and clipping is set only when it is this one.
    if (self.get() == this) setClipsToBounds(true);
    return self;
}

CGSize UIScrollView::contentSize() { return contentSize_; }

void UIScrollView::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

// The offset has no field of its own, so changing the bounds origin by other means scrolls the
// view as well.
CGPoint UIScrollView::contentOffset() { return bounds().origin; }

void UIScrollView::setContentOffset(CGPoint offset) {
    // Without this the next tick would overwrite the offset just set.
    stopAnimation();
    applyOffset(offset);
}

void UIScrollView::setContentOffsetAnimated(CGPoint offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopAnimation();
    if (offset == contentOffset()) return;
    startAnimation(offset, kAnimatedOffsetSeconds, false);
}

UIEdgeInsets UIScrollView::contentInset() { return contentInset_; }

void UIScrollView::setContentInset(UIEdgeInsets inset) {
    if (inset == contentInset_) return;
    contentInset_ = inset;
    setNeedsLayout();
}

bool UIScrollView::bounces() { return bounces_; }
void UIScrollView::setBounces(bool bounces) { bounces_ = bounces; }
bool UIScrollView::alwaysBounceVertical() { return alwaysBounceVertical_; }
void UIScrollView::setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
bool UIScrollView::alwaysBounceHorizontal() { return alwaysBounceHorizontal_; }
void UIScrollView::setAlwaysBounceHorizontal(bool always) { alwaysBounceHorizontal_ = always; }
bool UIScrollView::isScrollEnabled() { return scrollEnabled_; }
void UIScrollView::setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

objc::Strong<objc::Object> UIScrollView::delegate() { return delegate_.lock(); }
void UIScrollView::setDelegate(objc::Object* delegate) { delegate_.reset(delegate); }

// A top inset of 64 lets the content start 64 points down, which is an offset of -64.
CGPoint UIScrollView::minimumContentOffset() { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() {
    CGPoint lo = minimumContentOffset();
    CGSize view = bounds().size;
    // Content smaller than the view would put the end before the start: 100 points in a view of
    // 568 gives -468, raised to 0 without insets. The std::clamp calls need this order of the two
    // limits.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - view.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - view.height)};
}

bool UIScrollView::bouncesVertically() {
    if (!bounces_) return false;
    return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

bool UIScrollView::bouncesHorizontally() {
    if (!bounces_) return false;
    return alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

double UIScrollView::stepAxis(double offset, double delta, double minimum, double maximum, bool bounce, double extent,
                              bool& overshot) {
    if (!bounce) return std::clamp(offset + delta, minimum, maximum);
    // Undo the stretch already shown, move by the drag, then stretch what lies past an end.
    double raw = offset;
    if (offset < minimum) raw = minimum - rubberBandInverse(minimum - offset, extent);
    else if (offset > maximum) raw = maximum + rubberBandInverse(offset - maximum, extent);
    raw += delta;
    if (raw < minimum) {
        overshot = true;
        return minimum - rubberBand(minimum - raw, extent);
    }
    if (raw > maximum) {
        overshot = true;
        return maximum + rubberBand(raw - maximum, extent);
    }
    return raw;
}

void UIScrollView::scrollBy(double dy) { scrollByDelta(0, dy); }

void UIScrollView::scrollByDelta(double dx, double dy) {
    // A zero step returns before stepBy and so leaves a running animation alone.
    if (!scrollEnabled_ || (dx == 0 && dy == 0)) return;
    // No finger holds the stretch here, so the spring-back starts at once; a drag leaves it until
    // the touch ends.
    if (stepBy(dx, dy)) settle();
}

// Moves the offset by one step, stretching past the ends on bouncing axes; true when
// the step went past an end.
bool UIScrollView::stepBy(double dx, double dy) {
    stopAnimation();
    CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    CGPoint now = contentOffset();
    CGSize view = bounds().size;
    bool overshot = false;
    // An axis without movement keeps its offset even outside the range; sent through stepAxis it
    // could be clamped or reported as an overshoot.
    CGPoint next{dx == 0 ? now.x : stepAxis(now.x, dx, lo.x, hi.x, bouncesHorizontally(), view.width, overshot),
                 dy == 0 ? now.y : stepAxis(now.y, dy, lo.y, hi.y, bouncesVertically(), view.height, overshot)};
    applyOffset(next);
    return overshot;
}

// Brings an offset past the ends back into range. The delegate may have changed the
// range or turned bouncing off while told about the stretch: an axis that no longer
// bounces snaps to its end at once, the rest springs back.
void UIScrollView::settle() {
    CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    CGPoint cur = contentOffset();
    CGPoint clamped{std::clamp(cur.x, lo.x, hi.x), std::clamp(cur.y, lo.y, hi.y)};
    CGPoint snapped{bouncesHorizontally() ? cur.x : clamped.x, bouncesVertically() ? cur.y : clamped.y};
    if (snapped != cur) applyOffset(snapped);
    // The offset is read again because the snap may have moved it. A snapped axis already stands
    // at its end, so the animation moves only what still bounces.
    if (contentOffset() != clamped) startAnimation(clamped, kSpringBackSeconds, true);
}

bool UIScrollView::isDragging() const { return drag_.state == DragState::Scrolling; }

bool UIScrollView::canScrollVertically() {
    // The second test covers content larger than the view when bouncing is off.
    return scrollEnabled_ && (bouncesVertically() || maximumContentOffset().y > minimumContentOffset().y);
}

bool UIScrollView::canScrollHorizontally() {
    return scrollEnabled_ && (bouncesHorizontally() || maximumContentOffset().x > minimumContentOffset().x);
}

void UIScrollView::beginTracking(UITouch& touch) { drag_ = {DragState::Undecided, touch.locationInView(superviewPtr())}; }

void UIScrollView::endTracking() {
    bool scrolled = drag_.state == DragState::Scrolling;
    // Cleared before settle, whose calls to the delegate then find isDragging false; that is why
    // the old state is copied first.
    drag_ = {};
    if (scrolled) settle();
}

void UIScrollView::touchesBegan(UITouch& touch) {
    beginTracking(touch);
    UIView::touchesBegan(touch);
}

void UIScrollView::touchesMoved(UITouch& touch) {
    // Superview coordinates stay put while the content moves under the finger.
    CGPoint p = touch.locationInView(superviewPtr());
    double dx = p.x - drag_.start.x, dy = p.y - drag_.start.y;
    switch (drag_.state) {
    case DragState::None:
    case DragState::Passing:
        UIView::touchesMoved(touch);
        return;
    case DragState::Undecided: {
        if (std::hypot(dx, dy) < kDragSlop) return;
        bool vertical = std::fabs(dy) >= std::fabs(dx);
        if (!(vertical ? canScrollVertically() : canScrollHorizontally())) {
            drag_.state = DragState::Passing;
            UIView::touchesMoved(touch);
            return;
        }
        drag_.state = DragState::Scrolling;
        objc::Strong<UIScrollView> keep(this);
        // The views above saw the touch begin; it is the scroll view's now. The content
        // catches up with the finger's whole way so far.
        UIView::touchesCancelled(touch);
        stepBy(-dx, -dy);
        return;
    }
    case DragState::Scrolling: {
        // Each step undoes the stretch shown before adding the finger's move, so the
        // steps add up to where the finger is.
        objc::Strong<UIScrollView> keep(this);
        CGPoint was = touch.previousLocationInView(superviewPtr());
        stepBy(was.x - p.x, was.y - p.y);
        return;
    }
    }
}

void UIScrollView::touchesEnded(UITouch& touch) {
    bool scrolled = drag_.state == DragState::Scrolling;
    endTracking();
    // After a scroll the views above have already been sent touchesCancelled, so the end of the
    // touch is kept from them.
    if (!scrolled) UIView::touchesEnded(touch);
}

void UIScrollView::touchesCancelled(UITouch& touch) {
    bool scrolled = drag_.state == DragState::Scrolling;
    endTracking();
    if (!scrolled) UIView::touchesCancelled(touch);
}

bool UIScrollView::isAnimatingScroll() const { return static_cast<bool>(timer_); }

void UIScrollView::applyOffset(CGPoint offset) {
    CGRect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    // The new bounds damage what the scroll view shows.
    setBounds(b);
    setNeedsLayout();
    notifyDidScroll();
}

void UIScrollView::notifyDidScroll() {
    // The strong reference keeps the delegate alive while it handles the message.
    objc::Strong<objc::Object> d = delegate_.lock();
    if (d && objc::respondsToSelector(d.get(), "scrollViewDidScroll:"_sel))
        objc::send<void>(d, "scrollViewDidScroll:"_sel, static_cast<UIScrollView*>(this));
}

void UIScrollView::startAnimation(CGPoint to, double duration, bool springBack) {
    stopAnimation();
    animation_ = {contentOffset(), to, NSRunLoop::mainRunLoop()->now(), duration, springBack};
    objc::Weak<UIScrollView> weak(this);
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true, [weak](NSTimer* t) {
        objc::Strong<UIScrollView> self = weak.lock();
        if (!self) {
            t->invalidate();
            return;
        }
        self->animationStep();
    });
}

void UIScrollView::stopAnimation() {
    if (!timer_) return;
    // The local reference keeps the timer alive until it is invalidated, even when this runs from
    // the timer's own block.
    objc::Strong<NSTimer> t = std::move(timer_);
    timer_ = nullptr;
    t->invalidate();
}

void UIScrollView::animationStep() {
    // Progress comes from the clock and not from a count of ticks, so late ticks skip ahead and
    // the duration holds. A duration of zero ends on the first tick.
    double t = animation_.duration > 0 ? (NSRunLoop::mainRunLoop()->now() - animation_.begin) / animation_.duration : 1;
    if (t >= 1) {
        // Clear the timer first: the delegate told about the last step may start a new scroll.
        stopAnimation();
        // Sets the exact target, free of rounding from the interpolation; stopAnimation leaves
        // animation_ as it was.
        applyOffset(animation_.to);
        return;
    }
    // Halfway through, a spring-back has covered 0.875 of its way and an animated offset change
    // 0.5.
    double k = animation_.springBack ? easeOut(t) : easeInOut(t);
    applyOffset({animation_.from.x + (animation_.to.x - animation_.from.x) * k,
                 animation_.from.y + (animation_.to.y - animation_.from.y) * k});
}
