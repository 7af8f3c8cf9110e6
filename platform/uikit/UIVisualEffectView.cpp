#include "UIVisualEffectView.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/ViewRenderer.h"

using objc::Strong;
using objc::operator""_sel;

void UIVisualEffect::registerMethods(objc::ClassBuilder<UIVisualEffect>&) {}
OBJC_CLASS_DEFINE(UIVisualEffect, objc::NSObject)

void UIBlurEffect::registerMethods(objc::ClassBuilder<UIBlurEffect>& b) {
    b.classMethod(
        "effectWithStyle:",
        +[](objc::Object*, objc::SEL, long style) { return Strong<objc::Object>(UIBlurEffect::effectWithStyle(style)); });
}
OBJC_CLASS_DEFINE(UIBlurEffect, UIVisualEffect)

Strong<UIBlurEffect> UIBlurEffect::effectWithStyle(long style) {
    auto e = objc::make<UIBlurEffect>();
    e->style_ = style;
    return e;
}

double UIBlurEffect::blurRadius() const { return 20; }

void UIBlurEffect::tint(double* r, double* g, double* b, double* a) const {
    double cr = 1, cg = 1, cb = 1, ca = 0.3;
    if (style_ == UIBlurEffectStyleExtraLight) {
        cr = cg = cb = 0.97;
        ca = 0.8;
    } else if (style_ == UIBlurEffectStyleDark) {
        cr = cg = cb = 0.11;
        ca = 0.73;
    }
    if (r) *r = cr;
    if (g) *g = cg;
    if (b) *b = cb;
    if (a) *a = ca;
}

void UIVisualEffectView::registerMethods(objc::ClassBuilder<UIVisualEffectView>& b) {
    b.method<&UIVisualEffectView::initWithEffect>("initWithEffect:");
    b.method<&UIVisualEffectView::effect>("effect");
    b.method<&UIVisualEffectView::setEffect>("setEffect:");
    b.method<&UIVisualEffectView::contentView>("contentView");
    b.method<&UIVisualEffectView::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(UIVisualEffectView, UIView)

UIVisualEffectView::UIVisualEffectView() : contentView_(objc::make<UIView>()) {
    contentView_->setFollowsSuperviewBounds(true);
    // Added here, before any init message arrives, so contentView is never null.
    addSubview(contentView_.get());
}
UIVisualEffectView::~UIVisualEffectView() = default;

Strong<objc::Object> UIVisualEffectView::initWithEffect(UIVisualEffect* effect) {
    // Sent as a message so that a subclass's own initWithFrame: takes part; the effect goes to
    // whatever object that returns.
    auto r = objc::send<Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRectZero);
    if (auto* v = objc::cast<UIVisualEffectView>(r.get())) v->setEffect(effect);
    return r;
}

Strong<UIVisualEffectView> UIVisualEffectView::create(UIVisualEffect* effect) {
    auto v = objc::make<UIVisualEffectView>();
    return objc::cast<UIVisualEffectView>(objc::send<Strong<objc::Object>>(v, "initWithEffect:"_sel, effect));
}

Strong<UIVisualEffect> UIVisualEffectView::effect() { return effect_; }
void UIVisualEffectView::setEffect(UIVisualEffect* effect) {
    // Comparing pointers is enough, because an effect's style cannot change after effectWithStyle.
    if (effect == effect_.get()) return;
    effect_ = effect;
    setNeedsDisplay();
}

Strong<UIView> UIVisualEffectView::contentView() { return contentView_; }

void UIVisualEffectView::layoutSubviews() {
    // The content view keeps following the bounds unless the caller gave it a frame.
    objc::sendSuper(this, UIVisualEffectView::classObject(), "layoutSubviews"_sel);
}

double UIVisualEffectView::blurRadiusBeneath() {
    auto* blur = objc::cast<UIBlurEffect>(effect_.get());
    return blur ? blur->blurRadius() : -1;
}

void UIVisualEffectView::draw(Canvas& canvas) {
    auto* blur = objc::cast<UIBlurEffect>(effect_.get());
    if (!blur) return;
    CGRect r = bounds();
    double radius = layerPtr()->cornerRadius();
    // The blur must come before the tint, or the tint would be blurred too. Both use the same
    // rectangle and radius so that their corners match.
    uikit::blurBeneath(canvas, r, radius, blur->blurRadius());
    double cr, cg, cb, ca;
    blur->tint(&cr, &cg, &cb, &ca);
    canvas.fillRoundedRect(r, radius, UIColor::colorWithRed(cr, cg, cb, ca).get());
}
