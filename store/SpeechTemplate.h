#pragma once
// The speech template's placeholders and their substitution, the same for the
// extension's spoken notifications and the app's speech test.
#include <string>
#include <string_view>

namespace store {

inline constexpr const char* kTitlePlaceholder = "@Title";        // the posting app's name
inline constexpr const char* kProducerPlaceholder = "@Producer";  // the notification's title
inline constexpr const char* kPreviewPlaceholder = "@Preview";    // the notification's message

// The template with every "@Title" replaced by title, then every "@Producer" in
// that result by producer, then every "@Preview" by preview: each pass runs left
// to right over the text the previous one left, without overlaps, case-sensitive.
std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview);

} // namespace store
