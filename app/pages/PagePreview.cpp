#include "app/pages/PagePreview.h"

#include "store/TintedBackdropRecipe.h"

namespace app {

BlurTint resetBlurTint(const store::PreferenceStore& store, const PageProfile& profile) {
    if (store.isPresent(profile.picture)) return {BlurTint::Source::Picture, std::nullopt};
    if (store.isPresent(profile.colour))
        return {BlurTint::Source::Colour, store::parseHexColor(store.grabColor(profile.surface))};
    if (store.isPresent(profile.autoColour)) return {BlurTint::Source::AutoColour, std::nullopt};
    return {BlurTint::Source::Clear, std::nullopt};
}

PreviewTextColour resetBannerTextColour(const store::PreferenceStore& store, const PageProfile& profile) {
    if (!store.isPresent(profile.textColour)) return {true, std::nullopt};
    return {false, store::parseHexColor(store.appGrabTextColor(profile.surface))};
}

float previewTintAlpha(const store::PreferenceStore& store, const PageProfile& profile) {
    return store::previewBackdropRecipe(store, profile.surface).tintAlpha;
}

} // namespace app
