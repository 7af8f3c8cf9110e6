#pragma once
// The tinted backdrop as a value: everything the banners, the lock-screen cells and
// the style pages' preview give their blurred background, decided from the alpha text
// and the tint the surface found. TintedBackdrop.h turns a recipe into the view.
#include "platform/graphics/UIColor.h"
#include "platform/objc/Object.h"
#include "store/PreferenceStore.h"

#include <string_view>

namespace store {

// The backdrop's private style.
inline constexpr long kTintedBackdropStyle = 2060;

struct TintedBackdropRecipe {
    long style = kTintedBackdropStyle;        // the style the backdrop is created with
    objc::Strong<UIColor> tint;               // the colour tint; null: none, the style's own wash
    float tintAlpha = 1;                      // the tint's own alpha: the alpha text read as a number
    bool blurRadiusSetOnce = true;            // the radius below was set by the caller, once
    double blurRadius = 1.0;                  // a multiple of the style's base radius
    long blurHardEdges = 2;                   // which edges are sampled without fading
    bool blursWithHardEdges = true;           // edge pixels repeat rather than fade
    std::string_view blurQuality = "default"; // the blur's quality setting
    bool operator==(const TintedBackdropRecipe&) const = default;
};

// The recipe for a backdrop tinted with tint (none when null) at the alpha this text
// gives (alphaFromText): the extension's, for a banner or a cell.
TintedBackdropRecipe tintedBackdropRecipe(std::string_view alphaText, objc::Strong<UIColor> tint);
// The style pages' preview at the surface's alpha text: clear until the page tints it
// (resetBlur, the unicorn timer), so that it shows no colour before it has one.
TintedBackdropRecipe previewBackdropRecipe(std::string_view alphaText);
// The preview's recipe from the surface's alpha file, read once (its default when it
// reads as nothing).
TintedBackdropRecipe previewBackdropRecipe(const PreferenceStore& store, Surface surface);

} // namespace store
