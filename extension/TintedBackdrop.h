#pragma once
// The tinted backdrop that banners and lock-screen cells get: a blurred view with
// a tint colour and a separate tint alpha, put at the bottom of a view. The recipe
// and its view are the store's (store/TintedBackdrop.h), shared with the app's
// preview; what is particular to the hooks is where the colour and alpha come from.
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class UIColor;
class UIImage;
class _UIBackdropView;

namespace parlume {

// Makes the backdrop (tinted with colour when there is one, at the alpha the text
// gives) and inserts it into target at index 0, leaving its frame unset so that it
// fills the target. Returns the backdrop; it belongs to target from then on.
objc::Strong<_UIBackdropView> insertTintedBackdrop(UIColor* color, std::string_view alphaText, objc::Object* target);

// The same backdrop, not inserted anywhere.
objc::Strong<_UIBackdropView> makeTintedBackdrop(UIColor* color, std::string_view alphaText);

// What a styled view's added methods give, asked through the runtime so that the
// receiver's own implementations answer: its grabAlpha text (empty when none), its
// grabColor parsed (null when it does not parse), its getDominantColor: of image.
std::string grabbedAlpha(objc::Object* self);
objc::Strong<UIColor> grabbedColor(objc::Object* self);
objc::Strong<UIColor> dominantColorOf(objc::Object* self, UIImage* image);

} // namespace parlume
