#pragma once
// The blurred, tinted background view. Until its frame is set it fills its superview's
// bounds, at layout and in drawing. It blurs the pixels already drawn under it and lays
// the tint over them: the colour tint at (its alpha × colorTintAlpha), or, without a tint
// colour (or with a fully clear one), the style's neutral wash: white at 0.15 for light
// styles, (0.1, 0.1, 0.1) at 0.3 for dark ones (1, 2, 2030, 2039, 2050), scaled by
// colorTintAlpha as well.
#include "platform/uikit/UIView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"

#include <string>

class NSString;

class _UIBackdropView : public UIView {
    OBJC_CLASS_DECLARE(_UIBackdropView)
public:
    _UIBackdropView();
    ~_UIBackdropView() override;

    // "initWithStyle:" with a style number, e.g. 2060.
    objc::Strong<objc::Object> initWithStyle(long style);
    static objc::Strong<_UIBackdropView> create(long style);
    using UIView::create;
    // "style".
    long style();
    // "inputSettings", "setInputSettings:"; never null after initialisation.
    objc::Strong<_UIBackdropViewSettings> inputSettings();
    void setInputSettings(_UIBackdropViewSettings* settings);

    // Blur parameters: "setBlurRadiusSetOnce:", "blurRadiusSetOnce", "setBlurRadius:",
    // "blurRadius" (a multiple of the style's base radius, see _UIBackdropViewSettings), "setBlurHardEdges:", "blurHardEdges", "setBlursWithHardEdges:",
    // "blursWithHardEdges", "setBlurQuality:", "blurQuality".
    void setBlurRadiusSetOnce(bool once);
    bool blurRadiusSetOnce();
    void setBlurRadius(double radius);
    double blurRadius();
    void setBlurHardEdges(long edges);
    long blurHardEdges();
    void setBlursWithHardEdges(bool hard);
    bool blursWithHardEdges();
    void setBlurQuality(NSString* quality);
    objc::Strong<NSString> blurQuality();

    // True for the styles drawn with the dark neutral wash.
    static bool isDarkStyle(long style);
    void draw(Canvas& canvas) override;
    double blurRadiusBeneath() override;

private:
    long style_ = 0;                                 // the style number
    objc::Strong<_UIBackdropViewSettings> settings_; // tint and radius
    bool blurRadiusSetOnce_ = false;                 // the radius was set by the caller once
    long blurHardEdges_ = 0;                         // which edges are sampled without fading (kept)
    bool blursWithHardEdges_ = false;                // edge pixels repeat rather than fade
    std::string blurQuality_ = "default";            // "default", "low", ... (kept)
};
