#pragma once
// A view that blurs what lies beneath it and lays its style's tint over it; subviews go
// into contentView, which fills the view.
#include "platform/uikit/UIView.h"

enum UIBlurEffectStyle : long {
    UIBlurEffectStyleExtraLight = 0,
    UIBlurEffectStyleLight = 1,
    UIBlurEffectStyleDark = 2,
};

class UIVisualEffect : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIVisualEffect)
public:
    UIVisualEffect() = default;
};

class UIBlurEffect : public UIVisualEffect {
    OBJC_CLASS_DECLARE(UIBlurEffect)
public:
    UIBlurEffect() = default;
    // "effectWithStyle:" (class-level); an unknown style is drawn as light.
    static objc::Strong<UIBlurEffect> effectWithStyle(long style);
    long style() const { return style_; }

    // The look of each style: blur radius in points, tint colour and its alpha.
    // Extra light: 20, (0.97, 0.97, 0.97) at 0.8; light: 20, white at 0.3; dark: 20, (0.11, 0.11, 0.11) at 0.73.
    double blurRadius() const;
    void tint(double* r, double* g, double* b, double* a) const;

private:
    long style_ = UIBlurEffectStyleLight; // a UIBlurEffectStyle
};

class UIVisualEffectView : public UIView {
    OBJC_CLASS_DECLARE(UIVisualEffectView)
public:
    UIVisualEffectView();
    ~UIVisualEffectView() override;

    // "initWithEffect:"; a null effect gives a view that draws nothing of its own.
    objc::Strong<objc::Object> initWithEffect(UIVisualEffect* effect);
    static objc::Strong<UIVisualEffectView> create(UIVisualEffect* effect);
    using UIView::create;
    // "effect", "setEffect:".
    objc::Strong<UIVisualEffect> effect();
    void setEffect(UIVisualEffect* effect);
    // "contentView".
    objc::Strong<UIView> contentView();
    // "layoutSubviews": the content view fills the bounds.
    void layoutSubviews();

    void draw(Canvas& canvas) override;
    double blurRadiusBeneath() override;

private:
    objc::Strong<UIVisualEffect> effect_; // a UIBlurEffect, or null
    objc::Strong<UIView> contentView_;    // holds the subviews the caller adds
};
