#pragma once
// The banner and lock-screen pages' preview, decided from the store: the
// backdrop's tint colour (resetBlur), the preview lines' colour (resetBannerText)
// and the tint alpha (updateBlurAlpha).
#include "app/pages/PageProfile.h"
#include "store/ColorText.h"

#include <optional>

namespace app {

// resetBlur: the first rule that applies.
struct BlurTint {
    enum class Source {
        Picture,   // the picture file drawn at the preview's size, its dominant colour
        Color,     // the stored colour: `colour`, or no colour when its text does not parse
        AutoColor, // the preview icon's dominant colour
        Clear,     // clear
    };
    Source source = Source::Clear;
    std::optional<store::Rgb8> color; // Source::Colour only: the parse of grabColor
    bool operator==(const BlurTint&) const = default;
};
BlurTint resetBlurTint(const store::PreferenceStore& store, const PageProfile& profile);

// resetBannerText: white while there is no text colour file, else the parse of
// grabTextColor (no colour when it does not parse: the label's default colour).
struct PreviewTextColor {
    bool white = true;                // no text colour file
    std::optional<store::Rgb8> color; // !white: the stored colour, if it parses
    bool operator==(const PreviewTextColor&) const = default;
};
PreviewTextColor resetBannerTextColor(const store::PreferenceStore& store, const PageProfile& profile);

// updateBlurAlpha: grabAlpha read as floatValue reads it.
float previewTintAlpha(const store::PreferenceStore& store, const PageProfile& profile);

} // namespace app
