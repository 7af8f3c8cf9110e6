#include "extension/NotificationCenterHooks.h"

#include "extension/ExtensionState.h"
#include "extension/InstanceVariables.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "store/ColorValues.h"
#include "store/StyleDecisions.h"

namespace parlume::notificationcenter {

using objc::operator""_sel;
using objc::Object;
using objc::SEL;
using objc::Strong;

Previous& previous() {
    static Previous* const p = new Previous();
    return *p;
}

Strong<Object> initWithFrame(Object* self, SEL cmd, CGRect frame) {
    Strong<Object> view = objc::callImp<Strong<Object>>(previous().initWithFrame, self, cmd, frame);
    if (store::removesStockBackdrop(preferences())) {
        if (Strong<Object> backdrop = ivarValue(view ? view.get() : self, "_backdrop"))
            objc::send(backdrop, "removeFromSuperview"_sel);
    }
    return view;
}

void setHasClearButton(Object* self, SEL cmd, bool hasClearButton) {
    objc::callImp(previous().setHasClearButton, self, cmd, hasClearButton);
    state().clearButton = hasClearButton;
}

Strong<Object> randomColor(Object* self, SEL cmd) { return store::randomColor(); }

Strong<Object> getDominantColor(Object* self, SEL cmd, Object* image) { return store::dominantColor(objc::cast<UIImage>(image)); }

void layoutSubviews(Object* self, SEL cmd) {
    objc::callImp(previous().layoutSubviews, self, cmd);
    ExtensionState& s = state();
    if (store::headerColorIsRandom(preferences())) {
        s.randColorNotificationCenter = objc::send<Strong<UIColor>>(self, "randomColor"_sel);
    } else {
        Strong<Object> iconView = ivarValue(self, "_iconImageView");
        Strong<UIImage> icon = objc::send<Strong<UIImage>>(iconView, "image"_sel);
        s.randColorNotificationCenter = objc::send<Strong<UIColor>>(self, "getDominantColor:"_sel, icon.get());
    }
    CGRect bounds = objc::send<CGRect>(self, "bounds"_sel);
    if (s.headerColorView) s.headerColorView->setFrame(bounds);
    if (s.headerBlurView) s.headerBlurView->setFrame(bounds);
}

void setBackgroundView(Object* self, SEL cmd, Object* backgroundView) {
    ExtensionState& s = state();
    const store::HeaderBackgroundPlan plan = store::headerBackgroundPlan(preferences(), s.clearButton);
    if (!plan.build) {
        // Nothing of ours: the header keeps SpringBoard's own background.
        objc::callImp(previous().setBackgroundView, self, cmd, backgroundView);
        return;
    }
    CGRect bounds = objc::send<CGRect>(self, "bounds"_sel);
    UIColor* color = s.randColorNotificationCenter.get();

    Strong<UIView> colorView = UIView::create(bounds);
    colorView->setAlpha(kColorViewAlpha);
    colorView->setBackgroundColor(color);
    s.headerColorView = colorView;
    if (plan.glow) {
        Strong<CALayer> layer = colorView->layer();
        // Before any header was laid out there is no colour: the glow then has none
        // either (the layer would take a missing shadow colour for black).
        layer->setShadowColor(color ? color->CGColor() : UIColor::clearColor()->CGColor());
        layer->setShadowOffset(kGlowOffset);
        layer->setShadowOpacity(kGlowOpacity);
        layer->setShadowRadius(kGlowRadius);
    }
    objc::send(self, "insertSubview:atIndex:"_sel, colorView.get(), 0L);

    Strong<UIVisualEffectView> blurView = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(kBlurStyle));
    s.headerBlurView = blurView;
    blurView->setFrame(bounds);
    objc::send(self, "insertSubview:atIndex:"_sel, static_cast<UIView*>(blurView.get()), 1L);
}

} // namespace parlume::notificationcenter
