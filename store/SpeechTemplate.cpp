/*
 * Turns a template into the spoken sentence in three passes, each reading the previous result, so
 * a title containing "@Preview" has that text replaced as well.
 */
#include "store/SpeechTemplate.h"

namespace store {

namespace {
// Every target in text, left to right and without overlaps, replaced; an empty
// target replaces nothing.
std::string replacingAll(const std::string& text, std::string_view target, std::string_view replacement) {
    // An empty target matches at every position without moving the search on, so the loop below
    // would not end.
    if (target.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(target, from)) != std::string::npos; from = at + target.size()) {
        out.append(text, from, at - from);
        out.append(replacement);
    }
    out.append(text, from, std::string::npos);
    return out;
}
} // namespace

std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview) {
    std::string sentence(templateText);
    sentence = replacingAll(sentence, kTitlePlaceholder, title);
    sentence = replacingAll(sentence, kProducerPlaceholder, producer);
    return replacingAll(sentence, kPreviewPlaceholder, preview);
}

} // namespace store
