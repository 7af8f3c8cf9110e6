#include "app/pages/SpeechSettings.h"

#include "store/SpeechTemplate.h"

namespace app {

std::string SpeechSettings::templateText(const store::PreferenceStore& store,
                                         const std::function<std::string(std::string_view)>& localized) {
    return store.grabSpeakMessageText(localized);
}

std::vector<PageStep> SpeechSettings::toggleSpeech(const store::PreferenceStore& store, bool on, std::string_view fieldText) {
    if (!on) {
        if (store.remove(store::kSpeechToggle)) return {};
        return {PageStep::AlertErrorDeleting, PageStep::SwitchOn};
    }
    // The toggle goes first, so if it fails the template is not touched.
    if (!store.writeText(store::kSpeechToggle, kSpeechToggleMarker)) return {PageStep::AlertErrorSaving, PageStep::SwitchOff};
    if (store.isPresent(store::kSpeechText)) return {};
    // Speech is on now; a template that cannot be written leaves it on without one.
    if (!store.writeText(store::kSpeechText, storedTemplate(fieldText))) return {PageStep::AlertErrorSaving};
    return {};
}

SpeechSettings::Edit SpeechSettings::shouldChangeText(const store::PreferenceStore& store, std::string_view replacement,
                                                      std::string_view fieldText) {
    Edit e;
    if (replacement != "\n") return e;
    e.doneKey = true;
    e.writeFailed = !store.writeText(store::kSpeechText, storedTemplate(fieldText));
    e.resign = true;
    // A refused template stays in the field as typed, for the user to correct.
    e.accept = !e.writeFailed;
    return e;
}

std::string SpeechSettings::storedTemplate(std::string_view fieldText) {
    auto lineBreak = [](char c) { return c == '\n' || c == '\r'; };
    std::string text;
    text.reserve(fieldText.size());
    for (size_t i = 0; i < fieldText.size();) {
        if (!lineBreak(fieldText[i])) {
            text += fieldText[i++];
            continue;
        }
        while (i < fieldText.size() && lineBreak(fieldText[i])) ++i;
        if (i < fieldText.size()) text += ' '; // words on either side stay apart
    }
    return text;
}

std::string SpeechSettings::testSentence(std::string_view fieldText, std::string_view testMessage) {
    return store::fillSpeechTemplate(fieldText, kSpeechTestTitle, kSpeechTestProducer, testMessage);
}

} // namespace app
