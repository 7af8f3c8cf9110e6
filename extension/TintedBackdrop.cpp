/*
 * Builds a blurred view of one fixed style, giving tint and alpha to its settings and the blur
 * values to the view itself, and can place the result in a target. The grabbed texts and colours
 * that feed it come from message sends to the styled view.
 */
#include "extension/TintedBackdrop.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"
#include "platform/graphics/UIImage.h"
#include "store/ColorText.h"
#include "store/ColorValues.h"

namespace parlume {

using objc::operator""_sel;

objc::Strong<_UIBackdropView> makeTintedBackdrop(UIColor* colour, std::string_view alphaText) {
    objc::Strong<_UIBackdropView> backdrop = _UIBackdropView::create(kTintedBackdropStyle);
    if (!backdrop) return {};
    objc::Strong<_UIBackdropViewSettings> settings = backdrop->inputSettings();
    // Without a colour the style's own tint stays, but the alpha below is still applied.
    if (colour) settings->setColorTint(colour);
    settings->setColorTintAlpha(store::alphaFromText(alphaText));
    backdrop->setBlurRadiusSetOnce(true);
    backdrop->setBlurRadius(1.0);
    backdrop->setBlurHardEdges(2);
    backdrop->setBlursWithHardEdges(true);
    // Made on first use and leaked, so the one string outlives the backdrops that are given it.
    static NSString* const quality = NSString::string("default").leak();
    backdrop->setBlurQuality(quality);
    return backdrop;
}

objc::Strong<_UIBackdropView> insertTintedBackdrop(UIColor* colour, std::string_view alphaText, objc::Object* target) {
    objc::Strong<_UIBackdropView> backdrop = makeTintedBackdrop(colour, alphaText);
    // The target is a plain Object, so the insertion goes through the runtime. The cast and the
    // long zero give the arguments the types the method takes.
    if (backdrop && target) objc::send(target, "insertSubview:atIndex:"_sel, static_cast<UIView*>(backdrop.get()), 0L);
    return backdrop;
}

std::string grabbedAlpha(objc::Object* self) {
    objc::Strong<NSString> alpha = objc::send<objc::Strong<NSString>>(self, "grabAlpha"_sel);
    return alpha ? alpha->str() : std::string();
}

objc::Strong<UIColor> grabbedColour(objc::Object* self) {
    objc::Strong<NSString> text = objc::send<objc::Strong<NSString>>(self, "grabColor"_sel);
    return text ? store::colorWithHexString(text->str()) : nullptr;
}

objc::Strong<UIColor> dominantColourOf(objc::Object* self, UIImage* image) {
    return objc::send<objc::Strong<UIColor>>(self, "getDominantColor:"_sel, image);
}

} // namespace parlume
