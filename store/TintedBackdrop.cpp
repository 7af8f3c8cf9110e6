#include "store/TintedBackdrop.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"

namespace store {

using objc::operator""_sel;

namespace {

// The usual quality text as one string object for good: a backdrop is made for every
// banner and cell.
objc::Strong<NSString> qualityString(std::string_view text) {
    static NSString* const standard = NSString::string(TintedBackdropRecipe{}.blurQuality).leak();
    return text == TintedBackdropRecipe{}.blurQuality ? objc::Strong<NSString>(standard) : NSString::string(text);
}

} // namespace

objc::Strong<_UIBackdropView> makeTintedBackdrop(const TintedBackdropRecipe& recipe) {
    objc::Strong<_UIBackdropView> backdrop = _UIBackdropView::create(recipe.style);
    if (!backdrop) return {};
    objc::Strong<_UIBackdropViewSettings> settings = backdrop->inputSettings();
    if (recipe.tint) settings->setColorTint(recipe.tint.get());
    settings->setColorTintAlpha(recipe.tintAlpha);
    objc::send(backdrop, "setBlurRadiusSetOnce:"_sel, recipe.blurRadiusSetOnce);
    objc::send(backdrop, "setBlurRadius:"_sel, recipe.blurRadius);
    objc::send(backdrop, "setBlurHardEdges:"_sel, recipe.blurHardEdges);
    objc::send(backdrop, "setBlursWithHardEdges:"_sel, recipe.blursWithHardEdges);
    objc::send(backdrop, "setBlurQuality:"_sel, qualityString(recipe.blurQuality).get());
    return backdrop;
}

void insertBackdropAtBottom(_UIBackdropView* backdrop, objc::Object* target) {
    if (backdrop && target) objc::send(target, "insertSubview:atIndex:"_sel, static_cast<UIView*>(backdrop), 0L);
}

objc::Strong<_UIBackdropView> insertTintedBackdrop(const TintedBackdropRecipe& recipe, objc::Object* target) {
    objc::Strong<_UIBackdropView> backdrop = makeTintedBackdrop(recipe);
    insertBackdropAtBottom(backdrop.get(), target);
    return backdrop;
}

} // namespace store
