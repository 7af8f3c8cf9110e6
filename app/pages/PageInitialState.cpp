#include "app/pages/PageInitialState.h"

#include "store/ColorText.h"

namespace app {

PageInitialState PageInitialState::read(const store::PreferenceStore& store, const PageProfile& p) {
    PageInitialState s;
    std::string alpha = store.grabAlpha(p.surface); // the backdrop takes it before any row exists
    s.backdrop = store::previewBackdropRecipe(alpha);
    s.tintAlpha = s.backdrop.tintAlpha;
    if (store.isPresent(p.picture)) {
        s.steps.push_back(InitialStep::ResetBlur);
        s.picture = GroupState::Saved;
    }
    if (store.isPresent(p.unicorn)) {
        s.unicornOn = true;
        s.steps.insert(s.steps.end(), {InitialStep::UnicornSwitchOn, InitialStep::StartTimer});
    }
    s.alphaTitle = colorAlphaTitle(store.grabAlpha(p.surface));
    if (store.isPresent(p.color)) {
        s.steps.push_back(InitialStep::ResetBlur);
        s.color = GroupState::Saved;
    }
    if (store.isPresent(p.textColor)) {
        s.steps.push_back(InitialStep::ResetBannerText);
        s.textColor = GroupState::Saved;
    }
    if (store.isPresent(p.autoColor)) {
        s.autoColorOn = true;
        s.steps.insert(s.steps.end(), {InitialStep::AutoColorSwitchOn, InitialStep::ResetBlur});
    }
    return s;
}

} // namespace app
