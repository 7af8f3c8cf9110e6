#include "extension/TintedBackdrop.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"
#include "store/ColorText.h"

namespace parlume {

using objc::operator""_sel;

objc::Strong<_UIBackdropView> makeTintedBackdrop(UIColor* colour, std::string_view alphaText) {
    objc::Strong<_UIBackdropView> backdrop = _UIBackdropView::create(kTintedBackdropStyle);
    if (!backdrop) return {};
    objc::Strong<_UIBackdropViewSettings> settings = backdrop->inputSettings();
    if (colour) settings->setColorTint(colour);
    settings->setColorTintAlpha(store::alphaFromText(alphaText));
    backdrop->setBlurRadiusSetOnce(true);
    backdrop->setBlurRadius(1.0);
    backdrop->setBlurHardEdges(2);
    backdrop->setBlursWithHardEdges(true);
    static NSString* const quality = NSString::string("default").leak();
    backdrop->setBlurQuality(quality);
    return backdrop;
}

objc::Strong<_UIBackdropView> insertTintedBackdrop(UIColor* colour, std::string_view alphaText, objc::Object* target) {
    objc::Strong<_UIBackdropView> backdrop = makeTintedBackdrop(colour, alphaText);
    if (backdrop && target) objc::send(target, "insertSubview:atIndex:"_sel, static_cast<UIView*>(backdrop.get()), 0L);
    return backdrop;
}

} // namespace parlume
