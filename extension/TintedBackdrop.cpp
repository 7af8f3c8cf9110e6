#include "extension/TintedBackdrop.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/_UIBackdropView.h"
#include "store/ColorValues.h"
#include "store/TintedBackdrop.h"

namespace parlume {

using objc::operator""_sel;

objc::Strong<_UIBackdropView> makeTintedBackdrop(UIColor* color, std::string_view alphaText) {
    return store::makeTintedBackdrop(store::tintedBackdropRecipe(alphaText, color));
}

objc::Strong<_UIBackdropView> insertTintedBackdrop(UIColor* color, std::string_view alphaText, objc::Object* target) {
    return store::insertTintedBackdrop(store::tintedBackdropRecipe(alphaText, color), target);
}

std::string grabbedAlpha(objc::Object* self) {
    objc::Strong<NSString> alpha = objc::send<objc::Strong<NSString>>(self, "grabAlpha"_sel);
    return alpha ? alpha->str() : std::string();
}

objc::Strong<UIColor> grabbedColor(objc::Object* self) {
    objc::Strong<NSString> text = objc::send<objc::Strong<NSString>>(self, "grabColor"_sel);
    return text ? store::colorWithHexString(text->str()) : nullptr;
}

objc::Strong<UIColor> dominantColorOf(objc::Object* self, UIImage* image) {
    return objc::send<objc::Strong<UIColor>>(self, "getDominantColor:"_sel, image);
}

} // namespace parlume
