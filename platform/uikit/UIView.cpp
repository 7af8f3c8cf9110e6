#include "UIView.h"

#include "Animation.h"
#include "Damage.h"
#include "DisplayLink.h"
#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;
using uikit::AnimatedProperty;

namespace uikit {
namespace {
unsigned long g_displayGeneration = 1;
} // namespace
void setNeedsDisplay() {
    ++g_displayGeneration;
    damageEverything();
    wakeDisplayLinks();
}
void requestFrame() {
    ++g_displayGeneration;
    wakeDisplayLinks();
}
void contentChanged(UIView* view) {
    ++g_displayGeneration;
    damageView(view);
    wakeDisplayLinks();
    for (UIView* v = view; v; v = v->superviewPtr()) v->layerPtr()->dropRasterCache();
}
unsigned long displayGeneration() { return g_displayGeneration; }
} // namespace uikit

namespace {
// The animation body of a block of no arguments.
std::function<void()> blockBody(objc::Object* block) {
    // The lambda captures the strong reference, so the block lives as long as the function does.
    // Without a block the result is an empty function, which animateWithDuration tests for before
    // calling.
    Strong<NSBlock> b(objc::cast<NSBlock>(block));
    if (!b) return {};
    return [b] { NSBlock::invoke(b.get()); };
}
// A completion from a block of a bool (finished) or of nothing.
std::function<void(bool)> blockCompletion(objc::Object* block) {
    Strong<NSBlock> b(objc::cast<NSBlock>(block));
    if (!b) return {};
    // A block declared without parameters must be invoked without the flag.
    if (b->takes<>()) return [b](bool) { NSBlock::invoke(b.get()); };
    return [b](bool finished) { NSBlock::invoke(b.get(), finished); };
}

// Inverts the 2 × 2 part, then carries the translation back through it. Scale 2 with tx 10 gives
// scale 0.5 with tx -5: 3 maps to 16, and 16 maps back to 8 - 5 = 3. A matrix that cannot be
// inverted, such as a scale of 0, yields the identity instead of a division by zero.
CGAffineTransform invert(const CGAffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0) return CGAffineTransformIdentity;
    double ia = t.d / det, ib = -t.b / det, ic = -t.c / det, id = t.a / det;
    return {ia, ib, ic, id, -(t.tx * ia + t.ty * ic), -(t.tx * ib + t.ty * id)};
}

CGRect applyToRect(CGRect r, const CGAffineTransform& t) {
    CGPoint pts[4] = {r.origin, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (CGPoint p : pts) {
        CGPoint q = CGPointApplyAffineTransform(p, t);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

std::vector<double> frameParts(CGRect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
// Blending rotation and scale as separate numbers turns a view smoothly; blending raw matrix
// entries would squash it on the way.
std::vector<double> transformParts(const CGAffineTransform& t) {
    TransformParts p = decomposeTransform(t);
    return {p.translationX, p.translationY, p.rotation, p.scaleX, p.scaleY};
}

// From and to components of a colour change; a missing end is the other end made clear.
bool colorParts(const UIColor* from, const UIColor* to, std::vector<double>& f, std::vector<double>& t) {
    if ((from && from->patternImage()) || (to && to->patternImage()) || (!from && !to)) return false;
    const UIColor* a = from ? from : to;
    const UIColor* b = to ? to : from;
    f = {a->red(), a->green(), a->blue(), from ? a->alpha() : 0.0};
    t = {b->red(), b->green(), b->blue(), to ? b->alpha() : 0.0};
    return true;
}
} // namespace

void UIView::registerMethods(objc::ClassBuilder<UIView>& b) {
    b.method<&UIView::init>("init");
    b.method<&UIView::initWithFrame>("initWithFrame:");
    b.method<&UIView::frame>("frame");
    b.method<&UIView::setFrame>("setFrame:");
    b.method<&UIView::bounds>("bounds");
    b.method<&UIView::setBounds>("setBounds:");
    b.method<&UIView::center>("center");
    b.method<&UIView::setCenter>("setCenter:");
    b.method<&UIView::transform>("transform");
    b.method<&UIView::setTransform>("setTransform:");
    b.method<&UIView::alpha>("alpha");
    b.method<&UIView::setAlpha>("setAlpha:");
    b.method<&UIView::isHidden>("isHidden");
    b.method<&UIView::setHidden>("setHidden:");
    b.method<&UIView::backgroundColor>("backgroundColor");
    b.method<&UIView::setBackgroundColor>("setBackgroundColor:");
    b.method<&UIView::clipsToBounds>("clipsToBounds");
    b.method<&UIView::setClipsToBounds>("setClipsToBounds:");
    b.method<&UIView::isOpaque>("isOpaque");
    b.method<&UIView::setOpaque>("setOpaque:");
    b.method<&UIView::contentMode>("contentMode");
    b.method<&UIView::setContentMode>("setContentMode:");
    b.method<&UIView::layer>("layer");
    b.method<&UIView::tag>("tag");
    b.method<&UIView::setTag>("setTag:");
    b.method<&UIView::viewWithTag>("viewWithTag:");
    b.method<&UIView::isUserInteractionEnabled>("isUserInteractionEnabled");
    b.method<&UIView::setUserInteractionEnabled>("setUserInteractionEnabled:");
    b.method<&UIView::superview>("superview");
    b.method<&UIView::addSubview>("addSubview:");
    b.method<&UIView::insertSubviewAtIndex>("insertSubview:atIndex:");
    b.method<&UIView::insertSubviewBelowSubview>("insertSubview:belowSubview:");
    b.method<&UIView::insertSubviewAboveSubview>("insertSubview:aboveSubview:");
    b.method<&UIView::removeFromSuperview>("removeFromSuperview");
    b.method<&UIView::bringSubviewToFront>("bringSubviewToFront:");
    b.method<&UIView::sendSubviewToBack>("sendSubviewToBack:");
    b.method<&UIView::isDescendantOfView>("isDescendantOfView:");
    b.method<&UIView::layoutSubviews>("layoutSubviews");
    b.method<&UIView::setNeedsLayout>("setNeedsLayout");
    b.method<&UIView::layoutIfNeeded>("layoutIfNeeded");
    b.method<&UIView::setNeedsDisplay>("setNeedsDisplay");
    b.method<&UIView::sizeThatFits>("sizeThatFits:");
    b.method<&UIView::sizeToFit>("sizeToFit");
    b.method<&UIView::convertPointToView>("convertPoint:toView:");
    b.method<&UIView::convertPointFromView>("convertPoint:fromView:");
    b.method<&UIView::convertRectToView>("convertRect:toView:");
    b.method<&UIView::convertRectFromView>("convertRect:fromView:");
    b.method<&UIView::hitTest>("hitTest:withEvent:");
    b.method<&UIView::pointInside>("pointInside:withEvent:");
    b.function(
        "window", +[](objc::Object* self, objc::SEL) { return Strong<objc::Object>(static_cast<UIView*>(self)->window()); });
    b.function(
        "didMoveToSuperview", +[](objc::Object*, objc::SEL) {});
    b.classMethod(
        "animateWithDuration:animations:", +[](objc::Object*, objc::SEL, double duration, objc::Object* animations) {
            UIView::animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, blockBody(animations), {});
        });
    b.classMethod(
        "animateWithDuration:animations:completion:",
        +[](objc::Object*, objc::SEL, double duration, objc::Object* animations, objc::Object* completion) {
            UIView::animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, blockBody(animations),
                                                                        blockCompletion(completion));
        });
    b.classMethod(
        "animateWithDuration:delay:options:animations:completion:",
        +[](objc::Object*, objc::SEL, double duration, double delay, unsigned long options, objc::Object* animations,
            objc::Object* completion) {
            UIView::animateWithDurationDelayOptionsAnimationsCompletion(duration, delay, options, blockBody(animations),
                                                                        blockCompletion(completion));
        });
}
OBJC_CLASS_DEFINE(UIView, objc::NSObject)

UIView::UIView() : layer_(objc::make<CALayer>()) { layer_->setOwner(this); }

UIView::~UIView() {
    // The layer is handed out by layer() and may outlive the view, so its pointer back must be
    // cleared.
    layer_->setOwner(nullptr);
    // Subviews outlive their parent only if someone else holds them; either way they
    // must not point back at freed memory.
    for (auto& v : subviews_) v->superview_ = nullptr;
}

// Sent as a message so that a subclass overriding just initWithFrame: is also set up by a plain
// init.
Strong<objc::Object> UIView::init() { return objc::send<Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRectZero); }

Strong<objc::Object> UIView::initWithFrame(CGRect frame) {
    objc::send(this, "setFrame:"_sel, frame);
    return Strong<objc::Object>(this);
}

// Geometry.

CGRect UIView::effectiveFrame() const {
    // A following view takes its parent's bounds afresh on each call. The frame stored in the
    // layer may be out of date meanwhile, so geometry code must ask here and not the layer.
    if (followsSuperview_ && superview_) return superview_->bounds();
    return layer_->frame();
}

CGRect UIView::frame() { return effectiveFrame(); }

void UIView::setFrame(CGRect frame) {
    // Must be read before the flag is cleared, since it depends on the flag.
    CGRect before = effectiveFrame();
    bool followed = followsSuperview_;
    followsSuperview_ = false;
    // Brings the layer up to the rectangle the view really had, so that setModelFrame compares
    // with it and animates from it rather than from an old stored frame.
    if (followed) layer_->setFrame(before);
    setModelFrame(frame);
}

void UIView::setModelFrame(CGRect frame) {
    const auto* ctx = uikit::currentAnimation();
    CGRect shown = presentationFrame();
    CGRect old = layer_->frame();
    if (ctx) {
        if (!(shown == frame))
            layer_->animateProperty(AnimatedProperty::Frame, frameParts(shown), frameParts(frame), ctx->begin, ctx->duration,
                                    ctx->curve, ctx->group);
    } else {
        layer_->cancelPropertyAnimation(AnimatedProperty::Frame);
    }
    if (old == frame) return;
    layer_->setFrame(frame);
    if (!(old.size == frame.size)) objc::send(this, "setNeedsLayout"_sel);
}

CGRect UIView::bounds() {
    CGRect b = layer_->bounds();
    // The origin, which shifts the content, is the layer's; the size comes from the effective
    // frame so that it is right for a following view too.
    b.size = effectiveFrame().size;
    return b;
}

void UIView::setBounds(CGRect bounds) {
    CGRect f = effectiveFrame();
    // The view is resized about its centre: a frame of {10, 10, 100, 100} given a 50 × 50 size has
    // its centre at 60, 60 and becomes {35, 35, 50, 50}.
    CGPoint c{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    CGRect nf{{c.x - bounds.size.width / 2, c.y - bounds.size.height / 2}, bounds.size};
    // An equal frame is still set while following, because setting it is what ends the following.
    if (!(nf == f) || followsSuperview_) setFrame(nf);
    CGRect lb = layer_->bounds();
    if (!(lb.origin == bounds.origin)) {
        layer_->setBounds({bounds.origin, nf.size});
        objc::send(this, "setNeedsLayout"_sel);
    }
}

CGPoint UIView::center() {
    CGRect f = effectiveFrame();
    return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
}

// Goes through setFrame, so it animates and ends following just as a frame change does.
void UIView::setCenter(CGPoint c) {
    CGRect f = effectiveFrame();
    setFrame({{c.x - f.size.width / 2, c.y - f.size.height / 2}, f.size});
}

CGAffineTransform UIView::transform() { return layer_->affineTransform(); }

void UIView::setTransform(CGAffineTransform t) {
    const auto* ctx = uikit::currentAnimation();
    CGAffineTransform shown = presentationTransform();
    if (ctx) {
        if (!(shown == t))
            layer_->animateProperty(AnimatedProperty::Transform, transformParts(shown), transformParts(t), ctx->begin,
                                    ctx->duration, ctx->curve, ctx->group);
    } else {
        layer_->cancelPropertyAnimation(AnimatedProperty::Transform);
    }
    layer_->setAffineTransform(t);
}

// Look.

double UIView::alpha() { return layer_->opacityValue(); }

void UIView::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    const auto* ctx = uikit::currentAnimation();
    double shown = presentationAlpha();
    if (ctx) {
        if (shown != alpha)
            layer_->animateProperty(AnimatedProperty::Opacity, {shown}, {alpha}, ctx->begin, ctx->duration, ctx->curve,
                                    ctx->group);
    } else {
        layer_->cancelPropertyAnimation(AnimatedProperty::Opacity);
    }
    layer_->setOpacityValue(alpha);
}

bool UIView::isHidden() { return layer_->isHidden(); }
void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

Strong<UIColor> UIView::backgroundColor() { return layer_->backgroundColor(); }

void UIView::setBackgroundColor(UIColor* color) {
    const auto* ctx = uikit::currentAnimation();
    Strong<UIColor> shown = presentationBackgroundColor();
    std::vector<double> f, t;
    if (ctx && colorParts(shown.get(), color, f, t)) {
        if (f != t)
            layer_->animateProperty(AnimatedProperty::BackgroundColor, f, t, ctx->begin, ctx->duration, ctx->curve, ctx->group);
    } else {
        layer_->cancelPropertyAnimation(AnimatedProperty::BackgroundColor);
    }
    layer_->setBackgroundColor(color);
}

bool UIView::isOpaque() { return opaque_; }
void UIView::setOpaque(bool opaque) { opaque_ = opaque; }

bool UIView::clipsToBounds() { return clipsToBounds_; }
void UIView::setClipsToBounds(bool clips) {
    // An unchanged value returns early, which spares the raster caches up the tree.
    if (clips == clipsToBounds_) return;
    clipsToBounds_ = clips;
    uikit::contentChanged(this);
}

long UIView::contentMode() { return contentMode_; }
void UIView::setContentMode(long mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    uikit::contentChanged(this);
}

Strong<CALayer> UIView::layer() { return layer_; }

// Identity and input.

long UIView::tag() { return tag_; }
void UIView::setTag(long tag) { tag_ = tag; }

Strong<UIView> UIView::viewWithTag(long tag) {
    // The search is depth first and starts with this view, so among duplicate tags the first one
    // in tree order is returned.
    if (tag_ == tag) return Strong<UIView>(this);
    for (auto& v : subviews_)
        if (auto found = v->viewWithTag(tag)) return found;
    return {};
}

bool UIView::isUserInteractionEnabled() { return userInteraction_; }
void UIView::setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }

// The tree.

Strong<UIView> UIView::superview() { return Strong<UIView>(superview_); }

UIWindow* UIView::window() {
    UIView* v = this;
    while (v->superview_) v = v->superview_;
    // The root counts as a window just when it is a UIWindow; a tree that hangs in no window has
    // none.
    return objc::cast<UIWindow>(v);
}

// A view is its own descendant here, and insertAt relies on that to refuse inserting a view into
// itself.
bool UIView::isDescendantOfView(UIView* view) {
    if (!view) return false;
    for (UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void UIView::detachFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    uikit::contentChanged(parent);
    auto& list = parent->subviews_;
    auto it = std::find_if(list.begin(), list.end(), [this](const Strong<UIView>& s) { return s.get() == this; });
    superview_ = nullptr;
    if (it != list.end()) list.erase(it); // may free this view: callers hold a reference
    parent->needsLayout_ = true;
}

void UIView::insertAt(UIView* view, size_t index) {
    // A view cannot hold itself or one of its ancestors.
    if (!view || isDescendantOfView(view)) return;
    Strong<UIView> keep(view);
    // Noted before the links change, so that a mere reordering sends no didMoveToSuperview.
    bool moved = view->superview_ != this;
    if (view->superview_ == this) {
        auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const Strong<UIView>& s) { return s.get() == view; });
        size_t at = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        view->superview_ = nullptr;
        // The index was counted with the view still in the list, so it drops by one when the view
        // stood before it. With [A, B, C], adding A again passes 3, which becomes 2 and gives [B,
        // C, A].
        if (at < index && index > 0) --index;
    } else {
        // Unlike removeFromSuperview this sends no message, so a move between parents is announced
        // once, at the end.
        view->detachFromSuperview();
    }
    // Limited after the removal, when the list has its final length; too large an index appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    view->superview_ = this;
    view->needsLayout_ = true;
    needsLayout_ = true;
    uikit::contentChanged(this);
    // Sent last, once links and flags agree, because the receiver may itself change the tree.
    if (moved) objc::send(view, "didMoveToSuperview"_sel);
}

void UIView::addSubview(UIView* view) {
    if (!view) return;
    insertAt(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(UIView* view, long index) {
    if (!view) return;
    if (view->superview_ == this) {
        // The index names the position in the list as it will be, like a fresh insertion
        // into the list without the view.
        Strong<UIView> keep(view);
        auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const Strong<UIView>& s) { return s.get() == view; });
        subviews_.erase(it);
        // With [A, B, C], moving A to 1 first leaves [B, C] and then gives [B, A, C]; the
        // adjustment in insertAt would have left the order as it was. Negative indexes count as 0
        // and large ones append.
        size_t at = std::min(static_cast<size_t>(std::max(index, 0L)), subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), keep);
        uikit::contentChanged(this);
        return;
    }
    // Limited before the cast, since a negative index would wrap to a huge one and put the view on
    // top.
    insertAt(view, static_cast<size_t>(std::max(index, 0L)));
}

void UIView::insertSubviewBelowSubview(UIView* view, UIView* sibling) { insertSubviewNextTo(view, sibling, false); }

void UIView::insertSubviewAboveSubview(UIView* view, UIView* sibling) { insertSubviewNextTo(view, sibling, true); }

// Below (or above) sibling; at the top when sibling is not a subview of this view.
void UIView::insertSubviewNextTo(UIView* view, UIView* sibling, bool above) {
    if (!view || view == sibling) return;
    Strong<UIView> keep(view);
    auto find = [&] {
        return std::find_if(subviews_.begin(), subviews_.end(),
                            [sibling](const Strong<UIView>& s) { return s.get() == sibling; });
    };
    if (view->superview_ == this) {
        // Moving within this view: no superview change, only the order.
        std::erase_if(subviews_, [view](const Strong<UIView>& s) { return s.get() == view; });
        auto it = find();
        if (above && it != subviews_.end()) ++it;
        subviews_.insert(it, keep);
        uikit::contentChanged(this);
        return;
    }
    auto it = find();
    size_t index = it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + (above ? 1 : 0);
    insertAt(view, index);
}

void UIView::removeFromSuperview() {
    if (!superview_) return;
    Strong<UIView> keep(this);
    // Leaving damaged where the view was drawn.
    detachFromSuperview();
    uikit::requestFrame();
    objc::send(this, "didMoveToSuperview"_sel);
}

void UIView::bringSubviewToFront(UIView* view) {
    // The end of the list is the front. The count is one too many once the view is taken out, and
    // insertSubviewAtIndex limits it.
    if (view && view->superview_ == this) insertSubviewAtIndex(view, static_cast<long>(subviews_.size()));
}

void UIView::sendSubviewToBack(UIView* view) {
    if (view && view->superview_ == this) insertSubviewAtIndex(view, 0);
}

// Layout.

void UIView::layoutSubviews() {}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    // Layout comes with the next frame; what it moves damages itself.
    uikit::requestFrame();
}

// Covers this view and its whole subtree, but does not climb to an ancestor that is waiting for
// layout.
void UIView::layoutIfNeeded() { layoutPass(); }

void UIView::layoutPass() {
    Strong<UIView> keep(this);
    CGSize size = effectiveFrame().size;
    // Catches size changes that came through no setter, as when a following view's parent is
    // resized.
    if (!(size == lastLaidOutSize_)) needsLayout_ = true;
    if (needsLayout_) {
        // Cleared before the message, so a request made during layoutSubviews stays set for the
        // next pass instead of being lost.
        needsLayout_ = false;
        lastLaidOutSize_ = size;
        objc::send(this, "layoutSubviews"_sel);
    }
    // A layoutSubviews may add or remove views; walk a snapshot.
    std::vector<Strong<UIView>> children = subviews_;
    // The snapshot keeps the children alive, and the parent check skips those that a sibling's
    // layout has moved elsewhere.
    for (auto& c : children)
        if (c->superview_ == this) c->layoutPass();
}

void UIView::setNeedsDisplay() { uikit::contentChanged(this); }

bool UIView::drawsOnlyWhole() {
    // A tiled picture is filtered whenever its scale is not the screen's.
    Strong<UIColor> bg = layer_->backgroundColor();
    UIImage* tile = bg ? bg->patternImage() : nullptr;
    return tile && tile->scale() != UIScreen::mainScreen()->scale();
}

// Ignores the proposed size and answers the current one, so sizeToFit leaves the size of a plain
// view as it is.
CGSize UIView::sizeThatFits(CGSize) { return effectiveFrame().size; }

void UIView::sizeToFit() {
    CGRect f = effectiveFrame();
    CGSize s = objc::send<CGSize>(this, "sizeThatFits:"_sel, f.size);
    objc::send(this, "setFrame:"_sel, CGRect{f.origin, s});
}

// Coordinates.

CGAffineTransform UIView::transformToSuperview() {
    CGRect f = effectiveFrame();
    CGPoint b = layer_->bounds().origin;
    CGAffineTransform t = CGAffineTransformMakeTranslation(-b.x - f.size.width / 2, -b.y - f.size.height / 2);
    t = CGAffineTransformConcat(t, layer_->affineTransform());
    return CGAffineTransformConcat(
        t, CGAffineTransformMakeTranslation(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2));
}

namespace {
// This view's content coordinates to the content coordinates of the root of its tree.
CGAffineTransform toRoot(UIView* v) {
    CGAffineTransform t = CGAffineTransformIdentity;
    // Stops before the root's own step, so the result is in the root's content coordinates, which
    // are the window's for a view in a window.
    for (; v && v->superviewPtr(); v = v->superviewPtr()) t = CGAffineTransformConcat(t, v->transformToSuperview());
    return t;
}
} // namespace

CGPoint UIView::convertPointToView(CGPoint p, UIView* view) {
    // Both conversions pass through the root; a null view means the root's coordinates, which is
    // how UITouch hands in its window positions.
    CGPoint r = CGPointApplyAffineTransform(p, toRoot(this));
    return view ? CGPointApplyAffineTransform(r, invert(toRoot(view))) : r;
}

CGPoint UIView::convertPointFromView(CGPoint p, UIView* view) {
    CGPoint r = view ? CGPointApplyAffineTransform(p, toRoot(view)) : p;
    return CGPointApplyAffineTransform(r, invert(toRoot(this)));
}

CGRect UIView::convertRectToView(CGRect r, UIView* view) {
    CGAffineTransform t = toRoot(this);
    // The matrices are joined before the rectangle is mapped, so its box is taken once; boxing at
    // each stage would enlarge a rotated rectangle needlessly.
    if (view) t = CGAffineTransformConcat(t, invert(toRoot(view)));
    return applyToRect(r, t);
}

CGRect UIView::convertRectFromView(CGRect r, UIView* view) {
    CGAffineTransform t = view ? toRoot(view) : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, invert(toRoot(this)));
    return applyToRect(r, t);
}

// Hit-testing and touches.

bool UIView::pointInside(CGPoint p, objc::Object*) { return bounds().contains(p); }

Strong<UIView> UIView::hitTest(CGPoint p, objc::Object* event) {
    // Any of these rules out the whole subtree, as the children are not asked. The alpha is the
    // stored target, so a view fading to 0 stops taking touches as soon as the fade is set up.
    if (isHidden() || alpha() < 0.01 || !userInteraction_) return {};
    // Children reaching outside this view cannot be hit there, even if they are drawn because
    // clipping is off.
    if (!objc::send<bool>(this, "pointInside:withEvent:"_sel, p, event)) return {};
    std::vector<Strong<UIView>> children = subviews_;
    // Later subviews lie in front, so the walk runs backwards and the frontmost hit wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CGPoint q = CGPointApplyAffineTransform(p, invert((*it)->transformToSuperview()));
        if (auto hit = objc::send<Strong<UIView>>(*it, "hitTest:withEvent:"_sel, q, event)) return hit;
    }
    return Strong<UIView>(this);
}

void UIView::touchesBegan(UITouch& touch) {
    if (touchHandler_) {
        runTouchHandler(touch, UITouchPhase::Began);
        return;
    }
    if (tapHandler_) return;
    if (superview_) superview_->touchesBegan(touch);
}

void UIView::touchesMoved(UITouch& touch) {
    if (touchHandler_) {
        runTouchHandler(touch, UITouchPhase::Moved);
        return;
    }
    if (tapHandler_) return;
    if (superview_) superview_->touchesMoved(touch);
}

void UIView::touchesEnded(UITouch& touch) {
    if (touchHandler_) {
        runTouchHandler(touch, UITouchPhase::Ended);
        return;
    }
    if (tapHandler_) {
        if (bounds().contains(touch.locationInView(this))) {
            auto handler = tapHandler_; // the handler may replace itself
            handler(touch);
        }
        return;
    }
    if (superview_) superview_->touchesEnded(touch);
}

void UIView::touchesCancelled(UITouch& touch) {
    if (touchHandler_) {
        runTouchHandler(touch, UITouchPhase::Cancelled);
        return;
    }
    if (tapHandler_) return;
    if (superview_) superview_->touchesCancelled(touch);
}

void UIView::runTouchHandler(UITouch& touch, UITouchPhase phase) {
    Strong<UIView> keep(this);    // the handler may remove this view
    auto handler = touchHandler_; // or replace itself
    handler(touch, phase);
}

// Animations.

void UIView::animateWithDuration(double duration, std::function<void()> animations, std::function<void(bool)> completion,
                                 double delay, UIViewAnimationCurve curve) {
    duration = std::max(duration, 0.0);
    delay = std::max(delay, 0.0);
    auto group = std::make_shared<uikit::AnimationGroup>();
    group->completion = std::move(completion);
    uikit::AnimationContext ctx;
    ctx.duration = duration;
    ctx.delay = delay;
    ctx.curve = curve;
    ctx.group = group;
    ctx.begin = uikit::now() + delay;
    uikit::pushAnimation(ctx);
    if (animations) animations();
    uikit::popAnimation();
    if (!group->completion) return;
    auto finish = [group] {
        auto done = std::move(group->completion);
        group->completion = nullptr;
        if (done) done(!(group->moved > 0 && group->takenOver == group->moved));
    };
    double total = delay + duration;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    if (total <= 0) {
        loop->post(finish);
        return;
    }
    loop->addTimer(NSTimer::timerWithTimeInterval(total, false, [finish](NSTimer*) { finish(); }));
}

void UIView::animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay, unsigned long options,
                                                                 std::function<void()> animations,
                                                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, std::move(animations), std::move(completion), delay, curveFromOptions(options));
}

UIViewAnimationCurve UIView::curveFromOptions(unsigned long options) {
    // The curve sits in bits 16 and 17: 131072, which is 2 << 16, gives 2. Other option bits are
    // ignored.
    return static_cast<UIViewAnimationCurve>((options >> 16) & 3);
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    bool was = uikit::animationsEnabled();
    uikit::setAnimationsEnabledFlag(false);
    if (actions) actions();
    // Puts back the earlier state rather than true, so a nested call does not switch animations on
    // for the outer one.
    uikit::setAnimationsEnabledFlag(was);
}

bool UIView::areAnimationsEnabled() { return uikit::animationsEnabled(); }
void UIView::setAnimationsEnabled(bool enabled) { uikit::setAnimationsEnabledFlag(enabled); }

CGRect UIView::presentationFrame() {
    // A following view is shown wherever its parent's bounds are, whatever frame the layer has
    // stored.
    if (followsSuperview_ && superview_) return effectiveFrame();
    if (!layer_->hasAnimations()) return layer_->frame();
    return layer_->presentation().frame;
}
double UIView::presentationAlpha() { return layer_->presentation().opacity; }
CGAffineTransform UIView::presentationTransform() { return CATransform3DGetAffineTransform(layer_->presentation().transform); }
Strong<UIColor> UIView::presentationBackgroundColor() { return layer_->presentation().backgroundColor; }

// A plain view has no content of its own; subclasses override this to draw theirs.
void UIView::draw(Canvas&) {}
