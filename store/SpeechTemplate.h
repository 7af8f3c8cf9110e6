#pragma once
// The speech template's placeholders and their substitution, the same for the
// extension's spoken notifications and the app's speech test.
#include <cstddef>
#include <string>
#include <string_view>

namespace store {

inline constexpr const char* kTitlePlaceholder = "@Title";       // the posting app's name
inline constexpr const char* kProducerPlaceholder = "@Producer"; // the notification's title
inline constexpr const char* kPreviewPlaceholder = "@Preview";   // the notification's message

// The sentence spoken for a template: every "@Title" replaced by title, then every
// "@Producer" in that result by producer, then every "@Preview" by preview (each
// pass runs left to right over the text the previous one left, without overlaps,
// case-sensitive), cut to maxChars characters at a word boundary as
// speech::limitSentence cuts.
//
// The passes are chained lazily and stop once the cut is decided, so a value that
// brings placeholders into a later pass multiplies nothing: the work grows with the
// inputs' lengths and maxChars, never with the length of the uncut sentence.
std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview, size_t maxChars);

// The same, cut to the longest sentence the speech service speaks.
std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview);

} // namespace store
