#pragma once
// The speech template filled the plain way, for checking the bounded fill against:
// the three passes one after another over whole texts. Its result can be as long as
// the inputs multiply to, so callers give it small inputs or a byte budget.
#include "store/SpeechTemplate.h"

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// Every target in text, left to right and without overlaps, replaced; nothing when
// the result would pass budget bytes.
inline std::optional<std::string> replacingAll(std::string_view text, std::string_view target, std::string_view replacement,
                                               size_t budget) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(target, from)) != std::string_view::npos; from = at + target.size()) {
        out.append(text, from, at - from);
        out.append(replacement);
        if (out.size() > budget) return std::nullopt;
    }
    out.append(text.substr(from));
    if (out.size() > budget) return std::nullopt;
    return out;
}

// The whole, uncut sentence; nothing when a pass would make more than budget bytes.
inline std::optional<std::string> plainSpeechFill(std::string_view templ, std::string_view title, std::string_view producer,
                                                  std::string_view preview, size_t budget = size_t(1) << 26) {
    auto one = replacingAll(templ, store::kTitlePlaceholder, title, budget);
    if (!one) return std::nullopt;
    auto two = replacingAll(*one, store::kProducerPlaceholder, producer, budget);
    if (!two) return std::nullopt;
    return replacingAll(*two, store::kPreviewPlaceholder, preview, budget);
}

} // namespace testsupport
