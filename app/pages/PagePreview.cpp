#include "app/pages/PagePreview.h"

#include "store/TintedBackdropRecipe.h"

namespace app {

BlurTint resetBlurTint(const store::PreferenceStore& store, const PageProfile& profile) {
    if (store.isPresent(profile.picture)) return {BlurTint::Source::Picture, std::nullopt};
    if (store.isPresent(profile.color)) return {BlurTint::Source::Color, store::parseHexColor(store.grabColor(profile.surface))};
    if (store.isPresent(profile.autoColor)) return {BlurTint::Source::AutoColor, std::nullopt};
    return {BlurTint::Source::Clear, std::nullopt};
}

PreviewTextColor resetBannerTextColor(const store::PreferenceStore& store, const PageProfile& profile) {
    if (!store.isPresent(profile.textColor)) return {true, std::nullopt};
    return {false, store::parseHexColor(store.appGrabTextColor(profile.surface))};
}

float previewTintAlpha(const store::PreferenceStore& store, const PageProfile& profile) {
    return store::previewBackdropRecipe(store, profile.surface).tintAlpha;
}

} // namespace app
