#pragma once
// A view whose content is larger than itself: the content offset is the origin of its
// bounds, so subviews are drawn shifted by it and clipped to the bounds. Scrolling past
// the ends rubber-bands and springs back when bouncing is on.
//
// A finger dragged on it scrolls it: once the touch has moved kDragSlop points, mostly
// along an axis the view can scroll on, the content follows the finger from where the
// touch began (stretching past the ends while it is down) and springs back into range
// when it lifts; the views above are sent touchesCancelled then. A touch that moves less
// is a tap, and one that moves along an axis that cannot scroll goes on to the superview.
#include "platform/uikit/UIView.h"

#include <cstdint>

class NSTimer;

class UIScrollView : public UIView {
    OBJC_CLASS_DECLARE(UIScrollView)
public:
    UIScrollView();
    ~UIScrollView() override;
    using UIView::create;

    // "initWithFrame:": clips to bounds.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // "contentSize", "setContentSize:".
    CGSize contentSize();
    void setContentSize(CGSize size);
    // "contentOffset", "setContentOffset:", "setContentOffset:animated:". A plain set takes
    // the offset as given (it may lie outside the scrolling range) and stops any running
    // scroll animation; the animated form moves there over a third of a second.
    CGPoint contentOffset();
    void setContentOffset(CGPoint offset);
    void setContentOffsetAnimated(CGPoint offset, bool animated);
    // "contentInset", "setContentInset:": extra room around the content.
    UIEdgeInsets contentInset();
    void setContentInset(UIEdgeInsets inset);

    // "bounces", "setBounces:", "alwaysBounceVertical", "setAlwaysBounceVertical:",
    // "alwaysBounceHorizontal", "setAlwaysBounceHorizontal:". An axis bounces when bounces
    // is on and either its content is larger than the view or always-bounce is on for it.
    bool bounces();
    void setBounces(bool bounces);
    bool alwaysBounceVertical();
    void setAlwaysBounceVertical(bool always);
    bool alwaysBounceHorizontal();
    void setAlwaysBounceHorizontal(bool always);
    // "isScrollEnabled", "setScrollEnabled:": scrollBy does nothing while off.
    bool isScrollEnabled();
    void setScrollEnabled(bool enabled);

    // "delegate", "setDelegate:" (not retained). It is sent "scrollViewDidScroll:" after
    // every change of the content offset when it responds to it.
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

    // One drag step: moves the content offset by (dx, dy) (positive shows content further
    // down or right). Without bouncing on that axis the offset stays within
    // [minimum, maximum]; with it, a step past an end stretches by a rubber-band amount and
    // then springs back to the end. Registered as "scrollBy:" (the vertical form).
    void scrollBy(double dy);
    void scrollByDelta(double dx, double dy);

    // The scrolling range: the smallest and largest offsets that keep content in view.
    CGPoint minimumContentOffset();
    CGPoint maximumContentOffset();
    // True while an animated offset change or a spring-back runs.
    bool isAnimatingScroll() const;
    // "isDragging": a finger is scrolling the content.
    bool isDragging() const;
    // An axis scrolls when scrolling is on and it bounces or its content is larger than the view.
    bool canScrollVertically();
    bool canScrollHorizontally();

    static constexpr double kDragSlop = 10;

    void touchesBegan(UITouch& touch) override;
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void touchesCancelled(UITouch& touch) override;

protected:
    // Where the touch on this view stands: within the slop, scrolling the content, or
    // moving along an axis that does not scroll (handed to the superview).
    enum class DragState {
        None,
        Undecided,
        Scrolling,
        Passing
    };
    DragState dragState() const { return drag_.state; }
    // Starts following a touch without sending it on (for subclasses that keep the touch).
    void beginTracking(UITouch& touch);
    // Forgets the touch; a scrolled content springs back into range.
    void endTracking();

private:
    struct ScrollAnimation {
        CGPoint from;            // offset at the start
        CGPoint to;              // offset at the end
        double begin = 0;        // run-loop time of the start
        double duration = 0;     // seconds
        bool springBack = false; // true: eases out like a released rubber band
    };
    struct Drag {
        DragState state = DragState::None; // see DragState
        CGPoint start;                     // where the touch began, in the superview
    };
    void applyOffset(CGPoint offset);
    bool stepBy(double dx, double dy);
    void settle();
    void notifyDidScroll();
    bool bouncesVertically();
    bool bouncesHorizontally();
    void startAnimation(CGPoint to, double duration, bool springBack);
    void stopAnimation();
    void animationStep();
    double stepAxis(double offset, double delta, double minimum, double maximum, bool bounce, double extent, bool& overshot);

    CGSize contentSize_;                  // size of the scrollable content
    UIEdgeInsets contentInset_;           // room around the content
    bool bounces_ = true;                 // may pass the ends while dragging
    bool alwaysBounceVertical_ = false;   // bounce vertically even when content fits
    bool alwaysBounceHorizontal_ = false; // bounce horizontally even when content fits
    bool scrollEnabled_ = true;           // scrollBy moves the content
    objc::Weak<objc::Object> delegate_;   // told about offset changes
    ScrollAnimation animation_;           // the running animation, when timer_ is set
    objc::Strong<NSTimer> timer_;         // steps the animation on the main run loop
    Drag drag_;                           // the touch on this view
};
