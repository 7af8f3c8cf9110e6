#pragma once
// The alpha dialog of the banner and lock-screen pages: what a typed text means.
// The text is stored exactly as typed when it is accepted.
#include "app/common/MessageKeys.h"
#include "app/pages/PageProfile.h"

#include <string_view>

namespace app {

inline constexpr const char* kAlphaAlertTitle = "Parlume";
inline constexpr long kAlphaDialogTag = 1;

struct AlphaEntry {
    enum class Verdict {
        Accepted,   // write the text as typed, then updateBlurAlpha and updateColorAlphaLabel
        NotNumeric, // "Parlume" / COLOR_ALPHA_NUMERIC_ERROR
        OutOfRange, // "Parlume" / COLOR_ALPHA_ERROR
    };
    Verdict verdict;
    float value; // the text as floatValue reads it

    // v is the text's leading number (blanks skipped, the rest ignored, 0 when
    // there is none). A 0 from any text but exactly "0.0", "0" or ".0" is not a
    // number; otherwise 0 ≤ v ≤ 1 is accepted and anything else is out of range.
    static AlphaEntry validate(std::string_view typed);

    // The dialog's Save (any button index but 0): validates, and when accepted
    // writes the text exactly as typed to the profile's alpha file.
    struct Saved;
    static Saved save(const store::PreferenceStore& store, const PageProfile& profile, std::string_view typed);
};

struct AlphaEntry::Saved {
    AlphaEntry entry;     // the verdict and the value
    bool written = false; // Accepted and on disk: updateBlurAlpha, then updateColorAlphaLabel;
                          // Accepted and not written: the "ERROR_SAVING" alert
};

} // namespace app
