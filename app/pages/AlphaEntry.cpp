/*
 * Turns typed text into a verdict and, for an accepted one, a file write, and returns both results
 * together.
 */
#include "app/pages/AlphaEntry.h"

#include "store/ColorText.h"

namespace app {

AlphaEntry AlphaEntry::validate(std::string_view typed) {
    float v = store::alphaFromText(typed);
    // "0.00" also parses to 0 but is not in this list, so it ends as NotNumeric.
    if (v == 0 && typed != "0.0" && typed != "0" && typed != ".0") return {Verdict::NotNumeric, v};
    if (v >= 0 && v <= 1) return {Verdict::Accepted, v};
    return {Verdict::OutOfRange, v};
}

} // namespace app

namespace app {

AlphaEntry::Saved AlphaEntry::save(const store::PreferenceStore& store, const PageProfile& profile, std::string_view typed) {
    Saved s{validate(typed), false};
    if (s.entry.verdict == Verdict::Accepted) s.written = store.writeText(profile.alpha, typed);
    return s;
}

} // namespace app
