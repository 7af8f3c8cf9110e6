#include "UISwitch.h"

#include "platform/graphics/UIColor.h"

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kThumbInset = 2;
// 31 - 2 * 2 = 27 points, so the thumb keeps the same gap above and below.
constexpr double kThumb = UISwitch::kHeight - 2 * kThumbInset;

Strong<UIColor> switchGreen() { return UIColor::colorWithRed(0.298, 0.851, 0.392, 1); }
} // namespace

void UISwitch::registerMethods(objc::ClassBuilder<UISwitch>& b) {
    b.method<&UISwitch::initWithFrame>("initWithFrame:");
    b.method<&UISwitch::setFrame>("setFrame:");
    b.method<&UISwitch::sizeThatFits>("sizeThatFits:");
    b.method<&UISwitch::isOn>("isOn");
    b.method<&UISwitch::setOn>("setOn:");
    b.method<&UISwitch::setOnAnimated>("setOn:animated:");
    b.method<&UISwitch::onTintColor>("onTintColor");
    b.method<&UISwitch::setOnTintColor>("setOnTintColor:");
    b.method<&UISwitch::thumbTintColor>("thumbTintColor");
    b.method<&UISwitch::setThumbTintColor>("setThumbTintColor:");
}
OBJC_CLASS_DEFINE(UISwitch, UIControl)

UISwitch::UISwitch()
    : onTint_(switchGreen()), thumbTint_(UIColor::whiteColor()), track_(objc::make<UIView>()), fill_(objc::make<UIView>()),
      thumb_(objc::make<UIView>()) {}

UISwitch::~UISwitch() = default;

Strong<objc::Object> UISwitch::initWithFrame(CGRect frame) {
    auto r = objc::sendSuper<Strong<objc::Object>>(this, UISwitch::classObject(), "initWithFrame:"_sel, frame);
    // If the superclass hands back another object, this one is left without its subviews and look.
    if (r.get() != this) return r;
    // Added from back to front: track, fill, thumb. With interaction off, touches land on the
    // switch itself and not on its parts.
    for (UIView* v : {track_.get(), fill_.get(), thumb_.get()}) {
        v->setUserInteractionEnabled(false);
        addSubview(v);
    }
    track_->setFrame({{0, 0}, {kWidth, kHeight}});
    track_->layerPtr()->setCornerRadius(kHeight / 2);
    track_->layerPtr()->setBorderWidth(1.5);
    track_->layerPtr()->setBorderColor(UIColor::colorWithWhite(0.9, 1));
    track_->setBackgroundColor(UIColor::whiteColor());
    fill_->setFrame({{0, 0}, {kWidth, kHeight}});
    fill_->layerPtr()->setCornerRadius(kHeight / 2);
    thumb_->layerPtr()->setCornerRadius(kThumb / 2);
    thumb_->layerPtr()->setShadowColor(UIColor::blackColor());
    thumb_->layerPtr()->setShadowOpacity(0.25f);
    thumb_->layerPtr()->setShadowOffset({0, 2});
    thumb_->layerPtr()->setShadowRadius(2);
    applyLook();
    return r;
}

void UISwitch::setFrame(CGRect frame) {
    objc::sendSuper(this, UISwitch::classObject(), "setFrame:"_sel, CGRect{frame.origin, {kWidth, kHeight}});
}

CGSize UISwitch::sizeThatFits(CGSize) { return {kWidth, kHeight}; }

CGRect UISwitch::thumbFrame(bool on) const {
    // The left edge is 2 when off and 51 - 2 - 27 = 22 when on, a travel of 20 points.
    return {{on ? kWidth - kThumbInset - kThumb : kThumbInset, kThumbInset}, {kThumb, kThumb}};
}

void UISwitch::applyLook() {
    thumb_->setFrame(thumbFrame(on_));
    thumb_->setBackgroundColor(thumbTint_);
    fill_->setBackgroundColor(onTint_);
    fill_->setAlpha(on_ ? 1 : 0);
}

bool UISwitch::isOn() { return on_; }
void UISwitch::setOn(bool on) { setOnAnimated(on, false); }

void UISwitch::setOnAnimated(bool on, bool animated) {
    // Setting the present value again starts no animation and leaves a running one alone.
    if (on == on_) return;
    on_ = on;
    // The block holds a strong reference, so the switch outlives it.
    Strong<UISwitch> self(this);
    if (animated) UIView::animateWithDuration(kAnimationDuration, [self] { self->applyLook(); });
    else UIView::performWithoutAnimation([self] { self->applyLook(); });
    setNeedsDisplay();
}

Strong<UIColor> UISwitch::onTintColor() { return onTint_; }
void UISwitch::setOnTintColor(UIColor* color) {
    // Null becomes the default colour here, so onTint_ is not null after this. The comparison
    // below is by object, not by colour value.
    Strong<UIColor> c = color ? Strong<UIColor>(color) : switchGreen();
    if (c.get() == onTint_.get()) return;
    onTint_ = c;
    fill_->setBackgroundColor(onTint_);
}

Strong<UIColor> UISwitch::thumbTintColor() { return thumbTint_; }
void UISwitch::setThumbTintColor(UIColor* color) {
    Strong<UIColor> c = color ? Strong<UIColor>(color) : UIColor::whiteColor();
    if (c.get() == thumbTint_.get()) return;
    thumbTint_ = c;
    thumb_->setBackgroundColor(thumbTint_);
}

CGRect UISwitch::presentationThumbFrame() { return thumb_->presentationFrame(); }
double UISwitch::presentationOnAmount() { return fill_->presentationAlpha(); }

void UISwitch::touchesEnded(UITouch& touch) {
    Strong<UISwitch> keep(this);
    CGRect b = bounds();
    CGPoint p = touch.locationInView(this);
    bool inside = isTracking() && p.x >= b.minX() - kTouchSlop && p.x <= b.maxX() + kTouchSlop && p.y >= b.minY() - kTouchSlop &&
                  p.y <= b.maxY() + kTouchSlop;
    // A tap toggles, and the new value goes out before the touch-up actions.
    if (inside) {
        setOnAnimated(!on_, true);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    UIControl::touchesEnded(touch);
}
