#include "_UIBackdropView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/ViewRenderer.h"

#include <algorithm>

using objc::Strong;
using objc::operator""_sel;

void _UIBackdropView::registerMethods(objc::ClassBuilder<_UIBackdropView>& b) {
    b.method<&_UIBackdropView::initWithStyle>("initWithStyle:");
    b.method<&_UIBackdropView::style>("style");
    b.method<&_UIBackdropView::inputSettings>("inputSettings");
    b.method<&_UIBackdropView::setInputSettings>("setInputSettings:");
    b.method<&_UIBackdropView::setBlurRadiusSetOnce>("setBlurRadiusSetOnce:");
    b.method<&_UIBackdropView::blurRadiusSetOnce>("blurRadiusSetOnce");
    b.method<&_UIBackdropView::setBlurRadius>("setBlurRadius:");
    b.method<&_UIBackdropView::blurRadius>("blurRadius");
    b.method<&_UIBackdropView::setBlurHardEdges>("setBlurHardEdges:");
    b.method<&_UIBackdropView::blurHardEdges>("blurHardEdges");
    b.method<&_UIBackdropView::setBlursWithHardEdges>("setBlursWithHardEdges:");
    b.method<&_UIBackdropView::blursWithHardEdges>("blursWithHardEdges");
    b.method<&_UIBackdropView::setBlurQuality>("setBlurQuality:");
    b.method<&_UIBackdropView::blurQuality>("blurQuality");
}
OBJC_CLASS_DEFINE(_UIBackdropView, UIView)

_UIBackdropView::_UIBackdropView() : settings_(_UIBackdropViewSettings::settingsForStyle(0)) {
    setFollowsSuperviewBounds(true);
    setUserInteractionEnabled(false);
}
_UIBackdropView::~_UIBackdropView() = default;

// Works on the object that initWithFrame: returns rather than on this, since an initialiser may
// hand back another object or null. If the result is not a backdrop view it is returned untouched.
Strong<objc::Object> _UIBackdropView::initWithStyle(long style) {
    auto r = objc::send<Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRectZero);
    auto* v = objc::cast<_UIBackdropView>(r.get());
    if (!v) return r;
    // The base initialiser set a zero frame; a backdrop made by style has none of its own.
    v->setFollowsSuperviewBounds(true);
    v->style_ = style;
    v->settings_ = _UIBackdropViewSettings::settingsForStyle(style);
    return r;
}

Strong<_UIBackdropView> _UIBackdropView::create(long style) {
    auto v = objc::make<_UIBackdropView>();
    // The constructor has already installed the settings of style 0; the message replaces them
    // with those of the requested style.
    return objc::cast<_UIBackdropView>(objc::send<Strong<objc::Object>>(v, "initWithStyle:"_sel, style));
}

long _UIBackdropView::style() { return style_; }

Strong<_UIBackdropViewSettings> _UIBackdropView::inputSettings() { return settings_; }
void _UIBackdropView::setInputSettings(_UIBackdropViewSettings* settings) {
    // Null is ignored, which keeps settings_ non-null for the radius accessors and draw, as they
    // use it unchecked.
    if (!settings || settings == settings_.get()) return;
    settings_ = settings;
    setNeedsDisplay();
}

void _UIBackdropView::setBlurRadiusSetOnce(bool once) { blurRadiusSetOnce_ = once; }
bool _UIBackdropView::blurRadiusSetOnce() { return blurRadiusSetOnce_; }
// The radius lives in the settings object, so whoever else holds that object sees the change too.
void _UIBackdropView::setBlurRadius(double radius) { settings_->setBlurRadius(radius); }
double _UIBackdropView::blurRadius() { return settings_->blurRadius(); }
void _UIBackdropView::setBlurHardEdges(long edges) { blurHardEdges_ = edges; }
long _UIBackdropView::blurHardEdges() { return blurHardEdges_; }
void _UIBackdropView::setBlursWithHardEdges(bool hard) { blursWithHardEdges_ = hard; }
bool _UIBackdropView::blursWithHardEdges() { return blursWithHardEdges_; }
void _UIBackdropView::setBlurQuality(NSString* quality) { blurQuality_ = quality ? quality->str() : "default"; }
Strong<NSString> _UIBackdropView::blurQuality() { return NSString::string(blurQuality_); }

bool _UIBackdropView::isDarkStyle(long style) {
    return style == 1 || style == 2 || style == 2030 || style == 2039 || style == 2050;
}

double _UIBackdropView::blurRadiusBeneath() { return settings_->blurRadiusInPoints(); }

void _UIBackdropView::draw(Canvas& canvas) {
    settings_->drawnBy(this);
    CGRect r = bounds();
    double corner = layerPtr()->cornerRadius();
    uikit::blurBeneath(canvas, r, corner, settings_->blurRadiusInPoints());
    double tintAlpha = settings_->colorTintAlpha();
    Strong<UIColor> tint = settings_->colorTint();
    double cr, cg, cb, ca;
    if (tint && !tint->patternImage() && tint->alpha() > 0) {
        cr = tint->red();
        cg = tint->green();
        cb = tint->blue();
        ca = tint->alpha();
    } else if (tint && tint->patternImage()) {
        canvas.save();
        canvas.beginLayer();
        canvas.fillRoundedRect(r, corner, tint.get());
        canvas.endLayer(tintAlpha);
        canvas.restore();
        return;
    } else if (isDarkStyle(style_)) {
        cr = cg = cb = 0.1;
        ca = 0.3;
    } else {
        cr = cg = cb = 1;
        ca = 0.15;
    }
    double a = std::clamp(ca * tintAlpha, 0.0, 1.0);
    if (a <= 0) return;
    canvas.fillRoundedRect(r, corner, UIColor::colorWithRed(cr, cg, cb, a).get());
}
