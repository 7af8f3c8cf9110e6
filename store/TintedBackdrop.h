#pragma once
// Turns a tinted backdrop's recipe into the view, for the extension's banners and
// lock-screen cells and for the style pages' preview alike, so that a preview is
// drawn exactly as the surface it stands for.
#include "platform/objc/Runtime.h"
#include "store/TintedBackdropRecipe.h"

class _UIBackdropView;

namespace store {

// The backdrop the recipe describes, its frame unset so that it fills whatever it is
// put into. The blur settings are sent through the runtime, as the recipe's messages.
objc::Strong<_UIBackdropView> makeTintedBackdrop(const TintedBackdropRecipe& recipe);

// Puts backdrop at the bottom of target ("insertSubview:atIndex:" 0, sent through the
// runtime so that the target's own implementation takes it). Null either way: nothing.
void insertBackdropAtBottom(_UIBackdropView* backdrop, objc::Object* target);

// Both: made, inserted, and handed back; it belongs to target from then on.
objc::Strong<_UIBackdropView> insertTintedBackdrop(const TintedBackdropRecipe& recipe, objc::Object* target);

} // namespace store
