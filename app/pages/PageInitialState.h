#pragma once
// What the banner and lock-screen pages show right after loadingStage: each
// row's state from the store, and the preview steps in the order the rows are
// built (the picture, unicorn, colour, text colour and auto colour rows).
#include "app/pages/ButtonGroup.h"
#include "app/pages/PageProfile.h"
#include "store/TintedBackdropRecipe.h"

#include <string>
#include <vector>

namespace app {

// A step of building, after its row exists.
enum class InitialStep {
    ResetBlur,         // picture, colour or auto-colour file present
    UnicornSwitchOn,   // the unicorn switch set on, animated …
    StartTimer,        // … and its timer started
    ResetBannerText,   // text colour file present
    AutoColorSwitchOn, // the auto colour switch set on, animated (then ResetBlur)
};

struct PageInitialState {
    GroupState picture = GroupState::Empty;   // Saved while the picture file exists
    GroupState color = GroupState::Empty;     // Saved while the colour file exists
    GroupState textColor = GroupState::Empty; // Saved while the text colour file exists
    bool unicornOn = false;                   // the unicorn switch
    bool autoColorOn = false;                 // the auto colour switch
    float tintAlpha = 1;                      // the backdrop's tint alpha, from grabAlpha
    store::TintedBackdropRecipe backdrop;     // the preview's backdrop: clear, at that alpha
    std::string alphaTitle;                   // colorAlphaButton's title
    std::vector<InitialStep> steps;           // in building order

    // One presence test per row file, in the order of the rows.
    static PageInitialState read(const store::PreferenceStore& store, const PageProfile& profile);
};

} // namespace app
