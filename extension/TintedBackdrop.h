#pragma once
// The tinted backdrop that banners and lock-screen cells get: a blurred view with
// a tint colour and a separate tint alpha, put at the bottom of a view.
#include "platform/objc/Runtime.h"

#include <string_view>

class UIColor;
class _UIBackdropView;

namespace parlume {

// The backdrop style every tinted backdrop is made with.
inline constexpr long kTintedBackdropStyle = 2060;

// Makes the backdrop (tinted with colour when there is one, at the alpha the text
// gives) and inserts it into target at index 0, leaving its frame unset so that it
// fills the target. Returns the backdrop; it belongs to target from then on.
objc::Strong<_UIBackdropView> insertTintedBackdrop(UIColor* colour, std::string_view alphaText, objc::Object* target);

// The same backdrop, not inserted anywhere.
objc::Strong<_UIBackdropView> makeTintedBackdrop(UIColor* colour, std::string_view alphaText);

} // namespace parlume
