#pragma once
// The tinted backdrop as a value: everything the banners, the lock-screen cells and
// the style pages' preview give their blurred background, decided from the alpha text
// alone. TintedBackdrop.h turns a recipe into the view; the tint colour is the
// caller's, since each surface finds it its own way.
#include "store/PreferenceStore.h"

#include <string_view>

namespace store {

// The backdrop's private style.
inline constexpr long kTintedBackdropStyle = 2060;

struct TintedBackdropRecipe {
    long style = kTintedBackdropStyle;        // the style the backdrop is created with
    float tintAlpha = 1;                      // the tint's own alpha: the alpha text read as a number
    bool blurRadiusSetOnce = true;            // the radius below is not replaced by the style's
    double blurRadius = 1.0;                  // a multiple of the style's base radius
    long blurHardEdges = 2;                   // the edges the blur keeps hard
    bool blursWithHardEdges = true;           // what lies beyond an edge is not blurred in
    std::string_view blurQuality = "default"; // the blur's quality setting
    bool operator==(const TintedBackdropRecipe&) const = default;
};

// The recipe for a backdrop tinted at the alpha this text gives (alphaFromText).
TintedBackdropRecipe tintedBackdropRecipe(std::string_view alphaText);
// The same from the surface's alpha file, read once (its default when it reads as nothing).
TintedBackdropRecipe tintedBackdropRecipe(const PreferenceStore& store, Surface surface);

} // namespace store
