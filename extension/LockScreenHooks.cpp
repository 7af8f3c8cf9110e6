#include "extension/LockScreenHooks.h"

#include "extension/ExtensionState.h"
#include "extension/SavedText.h"
#include "extension/TintedBackdrop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/_UIBackdropView.h"
#include "store/ColorValues.h"
#include "store/StyleDecisions.h"
#include "store/TintedBackdrop.h"

#include <vector>

namespace parlume::lockscreen {

using objc::operator""_sel;
using objc::Object;
using objc::SEL;
using objc::Strong;

namespace {

// The backdrops this extension put into the view earlier.
void removeEarlierBackdrops(UIView* contentView) {
    // Collected first and removed afterwards, because removal changes the subview list. The strong
    // references keep the views alive in between.
    std::vector<Strong<UIView>> earlier;
    for (const Strong<UIView>& v : contentView->subviews())
        if (v->tag() == kCellBackdropTag && v->isKindOf(_UIBackdropView::classObject())) earlier.push_back(v);
    for (const Strong<UIView>& v : earlier) v->removeFromSuperview();
}

// The stored text colour, or when it does not parse what SpringBoard would use.
Strong<Object> defaultTextColor(Object* cls, SEL cmd, const objc::IMP& previousImp) {
    Strong<NSString> text = objc::send<Strong<NSString>>(cls, "grabTextColor"_sel);
    if (Strong<UIColor> color = text ? store::colorWithHexString(text->str()) : nullptr) return color;
    if (previousImp) return objc::callImp<Strong<Object>>(previousImp, cls, cmd);
    return UIColor::whiteColor();
}

} // namespace

Previous& previous() {
    static Previous* const p = new Previous();
    return *p;
}

Strong<Object> getDominantColor(Object* self, SEL cmd, Object* image) { return store::dominantColor(objc::cast<UIImage>(image)); }

Strong<Object> randomColor(Object* self, SEL cmd) { return store::randomColor(); }

Strong<Object> grabColor(Object* self, SEL cmd) { return savedTextObject(preferences().grabColor(store::Surface::LockScreen)); }

Strong<Object> grabAlpha(Object* self, SEL cmd) { return savedTextObject(preferences().grabAlpha(store::Surface::LockScreen)); }

Strong<Object> tableViewCellForRowAtIndexPath(Object* self, SEL cmd, Object* tableView, Object* indexPath) {
    Strong<Object> cell =
        objc::callImp<Strong<Object>>(previous().tableViewCellForRowAtIndexPath, self, cmd, tableView, indexPath);
    const store::LockScreenCellPlan plan = store::lockScreenCellPlan(preferences());
    Strong<UIView> contentView = objc::send<Strong<UIView>>(cell, "contentView"_sel);
    if (!contentView) return cell;
    // A reused cell is handed out again: its earlier tint goes, so tints never add up.
    removeEarlierBackdrops(contentView);
    if (!plan.addBackdrop) return cell;
    using Tint = store::LockScreenCellPlan::Tint;
    Strong<UIColor> color;
    switch (plan.tint) {
    case Tint::Random:
        color = objc::send<Strong<UIColor>>(self, "randomColor"_sel);
        break;
    case Tint::Picture:
        color = dominantColorOf(self, preferences().picture(store::Surface::LockScreen));
        break;
    case Tint::Color:
        color = grabbedColor(self);
        break;
    case Tint::Icon: {
        Strong<Object> model = objc::send<Strong<Object>>(self, "model"_sel);
        Strong<Object> item = objc::send<Strong<Object>>(model, "listItemAtIndexPath:"_sel, indexPath);
        color = dominantColorOf(self, objc::send<Strong<UIImage>>(item, "iconImage"_sel));
        break;
    }
    case Tint::None:
        break;
    }
    Strong<_UIBackdropView> backdrop = makeTintedBackdrop(color, grabbedAlpha(self));
    backdrop->setTag(kCellBackdropTag);
    store::insertBackdropAtBottom(backdrop.get(), contentView.get());
    return cell;
}

void scrollViewDidScroll(Object* self, SEL cmd, Object* scrollView) {
    objc::callImp(previous().scrollViewDidScroll, self, cmd, scrollView);
    // No preference is consulted here. The three settings are applied again on every scroll event,
    // so a value set elsewhere lasts only until the next one.
    objc::send(scrollView, "setBounces:"_sel, false);
    objc::send(scrollView, "setAlwaysBounceVertical:"_sel, false);
    objc::send(scrollView, "setAlwaysBounceHorizontal:"_sel, false);
}

Strong<Object> grabTextColor(Object* cls, SEL cmd) {
    return savedTextObject(preferences().grabTextColor(store::Surface::LockScreen));
}

Strong<Object> defaultColorForSecondaryText(Object* cls, SEL cmd) {
    return defaultTextColor(cls, cmd, previous().defaultColorForSecondaryText);
}

Strong<Object> defaultColorForPrimaryText(Object* cls, SEL cmd) {
    return defaultTextColor(cls, cmd, previous().defaultColorForPrimaryText);
}

} // namespace parlume::lockscreen
