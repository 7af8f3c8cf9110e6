#include "store/TintedBackdropRecipe.h"

#include "store/ColorText.h"

namespace store {

TintedBackdropRecipe tintedBackdropRecipe(std::string_view alphaText) {
    TintedBackdropRecipe r;
    r.tintAlpha = alphaFromText(alphaText);
    return r;
}

TintedBackdropRecipe tintedBackdropRecipe(const PreferenceStore& store, Surface surface) {
    return tintedBackdropRecipe(store.grabAlpha(surface));
}

} // namespace store
