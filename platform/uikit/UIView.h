#pragma once
// The retained view tree: geometry, colour, subview order, layout, block animations,
// hit-testing and touches. Every method that other code may hook is registered in the
// runtime under its selector and is called through the runtime by this module.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITouch.h"

#include <functional>
#include <vector>

class Canvas;
class UIColor;
class UIWindow;

// The curve bits of the animation options (the rest are accepted and ignored).
enum UIViewAnimationOptions : unsigned long {
    UIViewAnimationOptionCurveEaseInOut = 0,
    UIViewAnimationOptionCurveEaseIn = 1ul << 16,
    UIViewAnimationOptionCurveEaseOut = 2ul << 16,
    UIViewAnimationOptionCurveLinear = 3ul << 16,
};

enum class UIViewContentMode : long {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
};

class UIView : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIView)
public:
    UIView();
    ~UIView() override;

    // make<T>() then initWithFrame: through the runtime, so a hooked or overriding
    // initialiser runs; null when the initialiser gives nothing of class T.
    template <class T = UIView>
    static objc::Strong<T> create(CGRect frame = {}) {
        objc::Strong<T> v = objc::make<T>();
        auto r = objc::send<objc::Strong<objc::Object>>(v, objc::sel("initWithFrame:"), frame);
        return objc::cast<T>(r);
    }

    // Runtime-visible initialisers: "init", "initWithFrame:".
    objc::Strong<objc::Object> init();
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // Geometry ("frame", "setFrame:", "bounds", "setBounds:", "center", "setCenter:",
    // "transform", "setTransform:"). frame is in the superview's coordinates, before the
    // transform, which turns the view about its centre.
    CGRect frame();
    void setFrame(CGRect frame);
    CGRect bounds();
    void setBounds(CGRect bounds);
    CGPoint center();
    void setCenter(CGPoint center);
    CGAffineTransform transform();
    void setTransform(CGAffineTransform t);

    // Look ("alpha", "setAlpha:", "isHidden", "setHidden:", "backgroundColor",
    // "setBackgroundColor:", "clipsToBounds", "setClipsToBounds:", "contentMode", "setContentMode:").
    double alpha();
    void setAlpha(double alpha);
    bool isHidden();
    void setHidden(bool hidden);
    objc::Strong<UIColor> backgroundColor();
    void setBackgroundColor(UIColor* color);
    bool clipsToBounds();
    void setClipsToBounds(bool clips);
    long contentMode();
    void setContentMode(long mode);
    // "isOpaque", "setOpaque:": the caller's promise that the view fills its bounds; drawing
    // composes every view the same way, so it only answers what was set (yes at first).
    bool isOpaque();
    void setOpaque(bool opaque);
    // "layer": the view's layer, created with the view.
    objc::Strong<CALayer> layer();
    CALayer* layerPtr() const { return layer_.get(); }

    // Identity and input ("tag", "setTag:", "viewWithTag:", "isUserInteractionEnabled",
    // "setUserInteractionEnabled:").
    long tag();
    void setTag(long tag);
    objc::Strong<UIView> viewWithTag(long tag);
    bool isUserInteractionEnabled();
    void setUserInteractionEnabled(bool enabled);

    // The tree ("superview", "window", "addSubview:", "insertSubview:atIndex:",
    // "insertSubview:belowSubview:", "insertSubview:aboveSubview:", "removeFromSuperview",
    // "bringSubviewToFront:", "sendSubviewToBack:", "isDescendantOfView:"). Subviews are
    // kept bottom to top; a view added elsewhere first leaves its old superview.
    objc::Strong<UIView> superview();
    UIView* superviewPtr() const { return superview_; }
    UIWindow* window();
    const std::vector<objc::Strong<UIView>>& subviews() const { return subviews_; }
    void addSubview(UIView* view);
    // Index 0 is the bottom; an index past the end appends; a negative index means 0.
    void insertSubviewAtIndex(UIView* view, long index);
    // Below (above) sibling; appends when sibling is not a subview of this view.
    void insertSubviewBelowSubview(UIView* view, UIView* sibling);
    void insertSubviewAboveSubview(UIView* view, UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    bool isDescendantOfView(UIView* view);

    // Layout ("layoutSubviews", "setNeedsLayout", "layoutIfNeeded", "setNeedsDisplay",
    // "sizeThatFits:", "sizeToFit"). layoutIfNeeded sends layoutSubviews to every view of
    // the subtree that needs it, parents before children.
    void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();
    void setNeedsDisplay();
    CGSize sizeThatFits(CGSize size);
    void sizeToFit();
    bool needsLayout() const { return needsLayout_; }

    // Coordinates ("convertPoint:toView:", "convertPoint:fromView:", "convertRect:toView:",
    // "convertRect:fromView:"); a null view means the window (the root of the tree).
    CGPoint convertPointToView(CGPoint p, UIView* view);
    CGPoint convertPointFromView(CGPoint p, UIView* view);
    CGRect convertRectToView(CGRect r, UIView* view);
    CGRect convertRectFromView(CGRect r, UIView* view);
    // Content coordinates of this view to its superview's (model values).
    CGAffineTransform transformToSuperview();

    // Hit-testing ("hitTest:withEvent:", "pointInside:withEvent:"); p in this view's
    // coordinates. Hidden views, views below 0.01 alpha and views with interaction off
    // take no touch, nor do their subviews.
    objc::Strong<UIView> hitTest(CGPoint p, objc::Object* event);
    bool pointInside(CGPoint p, objc::Object* event);

    // Touches: a touch is delivered to the view hit-testing chose when it began, in every
    // phase, wherever it moves. The default hands each phase to the touch handler when
    // there is one; else to the tap handler when there is one (on touchesEnded, for a
    // touch that ends inside the view); else to the superview. Either handler keeps the
    // touch from the superview.
    virtual void touchesBegan(UITouch& touch);
    virtual void touchesMoved(UITouch& touch);
    virtual void touchesEnded(UITouch& touch);
    virtual void touchesCancelled(UITouch& touch);
    void setTapHandler(std::function<void(UITouch&)> handler) { tapHandler_ = std::move(handler); }
    bool hasTapHandler() const { return static_cast<bool>(tapHandler_); }
    // Sees every phase of the touches that reach this view, for drags and swipes. The
    // phase is the one being delivered: a view below may cancel a touch for the views
    // above while the touch itself moves or ends.
    using TouchHandler = std::function<void(UITouch&, UITouchPhase)>;
    void setTouchHandler(TouchHandler handler) { touchHandler_ = std::move(handler); }
    bool hasTouchHandler() const { return static_cast<bool>(touchHandler_); }

    // Block animations: inside animations, setting frame, alpha, background colour or
    // transform changes the model at once while the drawing moves there from where it is
    // over duration, after delay, with the curve. completion runs on the main run loop
    // when delay + duration have passed; finished is false when every property it moved
    // was taken over by a later change before the end.
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {}, double delay = 0,
                                    UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut);
    // "animateWithDuration:delay:options:animations:completion:" with the curve taken from
    // the options; also registered as "animateWithDuration:animations:completion:" and
    // "animateWithDuration:animations:" (no delay, the default curve). In the runtime the
    // animations are an NSBlock of no arguments, the completion one of a bool (or of none).
    static void animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay, unsigned long options,
                                                                    std::function<void()> animations,
                                                                    std::function<void(bool finished)> completion);
    static UIViewAnimationCurve curveFromOptions(unsigned long options);
    static void performWithoutAnimation(const std::function<void()>& actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // What is drawn now (presentation values).
    CGRect presentationFrame();
    double presentationAlpha();
    CGAffineTransform presentationTransform();
    objc::Strong<UIColor> presentationBackgroundColor();

    // Custom content, in bounds coordinates, drawn over the background and under the
    // subviews. The canvas already holds everything beneath this view. A view whose content
    // changes calls setNeedsDisplay, so that rasterised ancestors draw it again.
    virtual void draw(Canvas& canvas);
    // The blur radius (points) of what the view samples beneath it when it draws (a
    // backdrop), or -1 when it reads nothing of the canvas.
    virtual double blurRadiusBeneath() { return -1; }
    // True when what the view draws comes out exactly only when drawn whole (a picture
    // scaled with filtering): a frame that redraws part of it redraws all of it.
    virtual bool drawsOnlyWhole();
    // True when a frame that draws any of the view draws the whole window (what it draws
    // comes out exactly only then).
    virtual bool needsWholeFrame() { return false; }
    // True when what the view draws covers its bounds with opaque pixels (views under it
    // there need not be drawn); an opaque background colour says so by itself.
    virtual bool drawsOpaquely() { return false; }

    // Drawing and layout use this frame: the stored one, or the superview's bounds for a
    // view that follows its superview (a backdrop whose frame was never set).
    CGRect effectiveFrame() const;
    // Makes the view take its superview's bounds until setFrame: is called.
    void setFollowsSuperviewBounds(bool follows) { followsSuperview_ = follows; }
    bool followsSuperviewBounds() const { return followsSuperview_; }

private:
    void insertAt(UIView* view, size_t index);
    void insertSubviewNextTo(UIView* view, UIView* sibling, bool above);
    void detachFromSuperview();
    void layoutPass();
    void setModelFrame(CGRect frame);
    void runTouchHandler(UITouch& touch, UITouchPhase phase);

    objc::Strong<CALayer> layer_;                // geometry, look and animations
    UIView* superview_ = nullptr;                // the parent; it owns this view
    std::vector<objc::Strong<UIView>> subviews_; // bottom to top
    long tag_ = 0;                               // caller's number
    long contentMode_ = 0;                       // a UIViewContentMode
    bool clipsToBounds_ = false;                 // clip content and subviews to the bounds
    bool opaque_ = true;                         // what setOpaque: said
    bool userInteraction_ = true;                // takes touches
    bool needsLayout_ = true;                    // layoutSubviews is due
    bool followsSuperview_ = false;              // see effectiveFrame()
    CGSize lastLaidOutSize_{-1, -1};             // size at the last layout pass
    std::function<void(UITouch&)> tapHandler_;   // target-action hook for a tap
    TouchHandler touchHandler_;                  // hook for every phase of a touch
};

// The same as UIView::create<T>(frame).
template <class T = UIView>
objc::Strong<T> makeView(CGRect frame = {}) {
    return UIView::create<T>(frame);
}

namespace uikit {
// Something changed that the next frame must show, somewhere: windows draw whole.
void setNeedsDisplay();
// A frame is wanted (for layout, say), though nothing known to be drawn changed.
void requestFrame();
// What view draws changed (its own look, its content or its subviews): the next frame must
// show it, and the rasterised bitmaps of view and its ancestors are stale. Views whose
// drawing changes call their setNeedsDisplay, which comes here.
void contentChanged(UIView* view);
// The display counter: grows with every change that needs a redraw.
unsigned long displayGeneration();
// True while any layer animates at the main run loop's current time.
bool hasRunningAnimations();
} // namespace uikit
