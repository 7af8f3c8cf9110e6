#pragma once
// The look of a backdrop: its tint colour and the tint's own alpha, kept apart, and
// its blur. Each style has a base blur radius in points; the blur radius set on
// the settings is a multiple of it (1, the default, is the style's own blur).
#include "platform/objc/Runtime.h"

class UIColor;
class UIView;

class _UIBackdropViewSettings : public objc::NSObject {
    OBJC_CLASS_DECLARE(_UIBackdropViewSettings)
public:
    _UIBackdropViewSettings();
    ~_UIBackdropViewSettings() override;

    // "settingsForStyle:" (class-level).
    static objc::Strong<_UIBackdropViewSettings> settingsForStyle(long style);

    long style() const { return style_; }
    void setStyle(long style) { style_ = style; }
    // "colorTint", "setColorTint:"; null means none (the style's neutral wash is drawn).
    objc::Strong<UIColor> colorTint();
    void setColorTint(UIColor* color);
    // "colorTintAlpha", "setColorTintAlpha:"; 0…1, multiplies the tint colour's own alpha.
    double colorTintAlpha();
    void setColorTintAlpha(double alpha);
    // "blurRadius", "setBlurRadius:": a multiple of the style's base radius, at least 0.
    double blurRadius();
    void setBlurRadius(double radius);
    // The base blur radius of a style, in points.
    static double baseBlurRadius(long style);
    // The radius drawn, in points: blurRadius() times the style's base radius.
    double blurRadiusInPoints();
    // A backdrop draws with these settings: their changes then damage that view alone
    // (every window, once a second view draws with them too).
    void drawnBy(UIView* view);

private:
    // A setting changed: the next frame shows it.
    void changed();

    long style_ = 0;                  // the style it was made for
    objc::Strong<UIColor> colorTint_; // null: no tint colour
    double colorTintAlpha_ = 1;       // see colorTintAlpha()
    double blurRadius_ = 1;           // multiple of baseBlurRadius(style_)
    objc::Weak<UIView> drawnBy_;      // the backdrop that draws with them, if known
    bool shared_ = false;             // more than one view has drawn with them
};
