#include "_UIBackdropViewSettings.h"

#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIView.h"

#include <algorithm>

using objc::Strong;

void _UIBackdropViewSettings::registerMethods(objc::ClassBuilder<_UIBackdropViewSettings>& b) {
    b.method<&_UIBackdropViewSettings::colorTint>("colorTint");
    b.method<&_UIBackdropViewSettings::setColorTint>("setColorTint:");
    b.method<&_UIBackdropViewSettings::colorTintAlpha>("colorTintAlpha");
    b.method<&_UIBackdropViewSettings::setColorTintAlpha>("setColorTintAlpha:");
    b.method<&_UIBackdropViewSettings::blurRadius>("blurRadius");
    b.method<&_UIBackdropViewSettings::setBlurRadius>("setBlurRadius:");
    b.classMethod(
        "settingsForStyle:", +[](objc::Object*, objc::SEL, long style) {
            return Strong<objc::Object>(_UIBackdropViewSettings::settingsForStyle(style));
        });
}
OBJC_CLASS_DEFINE(_UIBackdropViewSettings, objc::NSObject)

_UIBackdropViewSettings::_UIBackdropViewSettings() = default;
_UIBackdropViewSettings::~_UIBackdropViewSettings() = default;

Strong<_UIBackdropViewSettings> _UIBackdropViewSettings::settingsForStyle(long style) {
    auto s = objc::make<_UIBackdropViewSettings>();
    s->style_ = style;
    return s;
}

void _UIBackdropViewSettings::drawnBy(UIView* view) {
    UIView* known = drawnBy_.get();
    if (known == view || shared_) return;
    if (known) shared_ = true;
    else drawnBy_.reset(view);
}

void _UIBackdropViewSettings::changed() {
    UIView* view = shared_ ? nullptr : drawnBy_.get();
    if (view) view->setNeedsDisplay();
    else uikit::setNeedsDisplay();
}

Strong<UIColor> _UIBackdropViewSettings::colorTint() { return colorTint_; }
void _UIBackdropViewSettings::setColorTint(UIColor* color) {
    if (color == colorTint_.get()) return;
    colorTint_ = color;
    changed();
}

double _UIBackdropViewSettings::colorTintAlpha() { return colorTintAlpha_; }
void _UIBackdropViewSettings::setColorTintAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == colorTintAlpha_) return;
    colorTintAlpha_ = alpha;
    changed();
}

double _UIBackdropViewSettings::baseBlurRadius(long) {
    // Every style blurs alike so far: enough that text under any backdrop cannot be
    // read, a radius of 1 (what callers that want "a light blur" set) included.
    return 20;
}

// Computed on each call, so it follows the current style: a multiple of 0.5 gives 0.5 * 20 = 10
// points.
double _UIBackdropViewSettings::blurRadiusInPoints() { return blurRadius_ * baseBlurRadius(style_); }

double _UIBackdropViewSettings::blurRadius() { return blurRadius_; }
void _UIBackdropViewSettings::setBlurRadius(double radius) {
    radius = std::max(radius, 0.0);
    if (radius == blurRadius_) return;
    blurRadius_ = radius;
    changed();
}
