#include "store/TintedBackdropRecipe.h"

#include "store/ColorText.h"

#include <utility>

namespace store {

TintedBackdropRecipe tintedBackdropRecipe(std::string_view alphaText, objc::Strong<UIColor> tint) {
    TintedBackdropRecipe r;
    r.tint = std::move(tint);
    r.tintAlpha = alphaFromText(alphaText);
    return r;
}

TintedBackdropRecipe previewBackdropRecipe(std::string_view alphaText) {
    return tintedBackdropRecipe(alphaText, UIColor::clearColor());
}

TintedBackdropRecipe previewBackdropRecipe(const PreferenceStore& store, Surface surface) {
    return previewBackdropRecipe(store.grabAlpha(surface));
}

} // namespace store
