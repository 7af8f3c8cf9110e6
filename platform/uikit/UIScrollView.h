#pragma once
// A view whose content is larger than itself: the content offset is the origin of its
// bounds, so subviews are drawn shifted by it and clipped to the bounds. Scrolling past
// the ends rubber-bands and springs back when bouncing is on.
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

private:
    struct ScrollAnimation {
        CGPoint from;        // offset at the start
        CGPoint to;          // offset at the end
        double begin = 0;    // run-loop time of the start
        double duration = 0; // seconds
        bool springBack = false; // true: eases out like a released rubber band
    };
    void applyOffset(CGPoint offset);
    void notifyDidScroll();
    bool bouncesVertically();
    bool bouncesHorizontally();
    void startAnimation(CGPoint to, double duration, bool springBack);
    void stopAnimation();
    void animationStep();
    double stepAxis(double offset, double delta, double minimum, double maximum, bool bounce, double extent,
                    bool& overshot);

    CGSize contentSize_;                 // size of the scrollable content
    UIEdgeInsets contentInset_;          // room around the content
    bool bounces_ = true;                // may pass the ends while dragging
    bool alwaysBounceVertical_ = false;  // bounce vertically even when content fits
    bool alwaysBounceHorizontal_ = false; // bounce horizontally even when content fits
    bool scrollEnabled_ = true;          // scrollBy moves the content
    objc::Weak<objc::Object> delegate_;  // told about offset changes
    ScrollAnimation animation_;          // the running animation, when timer_ is set
    objc::Strong<NSTimer> timer_;        // steps the animation on the main run loop
};
