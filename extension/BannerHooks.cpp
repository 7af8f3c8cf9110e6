#include "extension/BannerHooks.h"

#include "extension/ExtensionState.h"
#include "extension/InstanceVariables.h"
#include "extension/SavedText.h"
#include "extension/TintedBackdrop.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"
#include "store/ColorValues.h"
#include "store/StyleDecisions.h"

namespace parlume::banner {

using objc::operator""_sel;
using objc::Object;
using objc::SEL;
using objc::Strong;

namespace {

// The banner the running unicorn timer targets, so that its dismissal stops it.
objc::Weak<Object>& timerBanner() {
    // Weak, so remembering the banner does not keep it alive. It reads null once the banner is
    // gone, a case the dismissal hook handles as well.
    static objc::Weak<Object>* const banner = new objc::Weak<Object>();
    return *banner;
}

// Does nothing harmful when no timer runs. Invalidating comes before the slot is cleared because
// the run loop also holds a scheduled timer: dropping our reference alone would leave it firing.
void stopUnicornTimer() {
    ExtensionState& s = state();
    if (s.colorChanger) s.colorChanger->invalidate();
    s.colorChanger = nullptr;
    timerBanner().reset();
}

// The parsed text colour of a banner text view, or null when it does not parse.
Strong<UIColor> textColorOf(Object* textView) {
    Strong<NSString> text = objc::send<Strong<NSString>>(textView, "grabTextColor"_sel);
    return text ? store::colorWithHexString(text->str()) : nullptr;
}

} // namespace

Previous& previous() {
    static Previous* const p = new Previous();
    return *p;
}

void _layoutBackdropView(Object* self, SEL cmd) {
    // Returning early suppresses SpringBoard's layout of its own backdrop, because nothing else in
    // this hook calls the previous implementation.
    if (!store::laysOutStockBackdrop(preferences())) return;
    objc::callImp(previous()._layoutBackdropView, self, cmd);
}

Strong<Object> getDominantColor(Object* self, SEL cmd, Object* image) { return store::dominantColor(objc::cast<UIImage>(image)); }

void changeColor(Object* self, SEL cmd) {
    _UIBackdropView* blur = state().unicornBlur.get();
    if (!blur) return;
    Strong<UIColor> color = store::randomColor();
    blur->inputSettings()->setColorTint(color);
}

Strong<Object> grabColor(Object* self, SEL cmd) { return savedTextObject(preferences().grabColor(store::Surface::Banner)); }

Strong<Object> grabAlpha(Object* self, SEL cmd) { return savedTextObject(preferences().grabAlpha(store::Surface::Banner)); }

void noteDidDismissWithReason(Object* self, SEL cmd, long reason) {
    objc::callImp(previous().noteDidDismissWithReason, self, cmd, reason);
    // The timer stops with the banner it recolours, whatever the store says now,
    // so that no timer outlives its banner.
    Object* banner = timerBanner().get();
    // Banners can overlap. If A's timer was replaced by B's, A's later dismissal finds B recorded
    // here and leaves B's timer running. A null banner means the recorded one no longer exists, so
    // any dismissal may then stop the timer.
    if (state().colorChanger && (banner == self || !banner)) stopUnicornTimer();
}

void noteWillAppear(Object* self, SEL cmd) {
    objc::callImp(previous().noteWillAppear, self, cmd);
    const store::BannerAppearPlan plan = store::bannerAppearPlan(preferences());
    if (!plan.addBackdrop) return;
    ExtensionState& s = state();
    if (plan.startTimer) {
        // An earlier timer would go on recolouring the new backdrop: stop it first.
        stopUnicornTimer();
        s.colorChanger = NSTimer::scheduledTimerWithTimeInterval(kUnicornInterval, self, "changeColor"_sel, nullptr, true);
        timerBanner().reset(self);
        s.unicornBlur = insertTintedBackdrop(nullptr, grabbedAlpha(self), self);
        return;
    }
    Strong<UIColor> color;
    if (plan.tint == store::BannerAppearPlan::Tint::Picture) {
        Strong<UIImage> picture = preferences().picture(store::Surface::Banner);
        color = dominantColorOf(self, picture);
    } else if (plan.tint == store::BannerAppearPlan::Tint::Color) {
        color = grabbedColor(self);
    }
    insertTintedBackdrop(color, grabbedAlpha(self), self);
}

void setBannerContextWithReplaceReason(Object* self, SEL cmd, Object* context, long reason) {
    objc::callImp(previous().setBannerContextWithReplaceReason, self, cmd, context, reason);
    if (!store::addsIconBackdrop(preferences())) return;
    Strong<Object> item = objc::send<Strong<Object>>(context, "item"_sel);
    Strong<UIImage> icon = objc::send<Strong<UIImage>>(item, "iconImage"_sel);
    insertTintedBackdrop(dominantColorOf(self, icon), grabbedAlpha(self), self);
}

Strong<Object> grabTextColor(Object* self, SEL cmd) {
    return savedTextObject(preferences().grabTextColor(store::Surface::Banner));
}

Strong<Object> changeAttributesOf(Object* self, SEL cmd, Object* text) {
    const NSAttributedString* original = objc::cast<NSAttributedString>(text);
    if (!original) return {};
    // A text colour that does not parse leaves SpringBoard's colours as they are.
    Strong<UIColor> color = textColorOf(self);
    if (!color) return Strong<Object>(text);
    Strong<NSMutableAttributedString> copy = original->mutableCopy();
    copy->addAttribute(NSForegroundColorAttributeName, color, NSMakeRange(0, copy->length()));
    return copy;
}

void layoutSubviews(Object* self, SEL cmd) {
    objc::callImp(previous().layoutSubviews, self, cmd);
    for (const char* name :
         {"_primaryTextAttributedString", "_secondaryTextAttributedString", "_alternateSecondaryTextAttributedString"}) {
        Strong<Object> held = ivarValue(self, name);
        Strong<Object> recolored = objc::send<Strong<Object>>(self, "changeAttributesOf:"_sel, held.get());
        setIvarValue(self, name, recolored);
    }
    Strong<Object> dateLabel = ivarValue(self, "_relevanceDateLabel");
    if (!dateLabel) return;
    if (Strong<UIColor> color = textColorOf(self)) objc::send(dateLabel, "setTextColor:"_sel, color.get());
}

} // namespace parlume::banner
