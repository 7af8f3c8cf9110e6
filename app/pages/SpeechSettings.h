#pragma once
// The alert sound page's rules over the store: the text its template field
// starts with, the speech switch, saving the template with the Done key, and the
// sentence "Speak Test" speaks. File work goes through the store at once; what
// comes back is what the page shows (alerts, the switch put back).
#include "app/common/MessageKeys.h"
#include "app/pages/SwitchPlan.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr const char* kSpeechToggleMarker = "Rip";
inline constexpr const char* kSpeechTestTitle = "Tovaret";              // in place of "@Title"
inline constexpr const char* kSpeechTestProducer = "Orange banana spy"; // in place of "@Producer"
inline constexpr const char* kSpeakTestTitle = "Speak Test";
inline constexpr const char* kSpeechToggleCaption = "Speech Toggle";
// Rows of the page, each (0, y, W, 50): the test button, the template, the switch row.
inline constexpr double kSpeakTestY = 0;
inline constexpr double kSpeechTextY = 60;
inline constexpr double kSpeechSwitchRowY = 120;

struct SpeechSettings {
    // grabSpeakMessageText: the stored template; empty when it exists but cannot
    // be read; the text of "ALERT_MESSAGE_DEFAULT" while there is none.
    static std::string templateText(const store::PreferenceStore& store,
                                    const std::function<std::string(std::string_view key)>& localized);

    // toggleSpeech: switched on, writes "Rip" to the toggle file (failing: the
    // saving alert and the switch back off) and, only when no template file
    // exists yet, the field's text to the template file (failing: the saving
    // alert, the switch stays on). Switched off, deletes the toggle file only
    // (failing: the deleting alert and the switch back on). Returns the steps to
    // show: AlertErrorSaving, AlertErrorDeleting, SwitchOn, SwitchOff.
    // toggleSpeech writes the template as storedTemplate too.
    static std::vector<PageStep> toggleSpeech(const store::PreferenceStore& store, bool on, std::string_view fieldText);

    // textView:shouldChangeTextInRange:replacementText: — the Done key (a
    // replacement of exactly "\n") saves the field's text (as storedTemplate)
    // and ends editing.
    struct Edit {
        bool doneKey = false;     // the replacement was the Done key: the template was written (or not)
        bool writeFailed = false; // show the saving alert
        bool resign = false;      // the text view resigns first responder
        bool accept = true;       // the method's answer: no only for the Done key of a refused
                                  // template, whose line break would be left in the field
    };
    static Edit shouldChangeText(const store::PreferenceStore& store, std::string_view replacement, std::string_view fieldText);

    // The template file's text for a field: each run of line breaks one space, and
    // none at the end. The Done key's line break is taken into the field after each
    // save, so a field edited after one Done holds it between its words; those stay
    // apart in the stored template, which never has a line break.
    static std::string storedTemplate(std::string_view fieldText);

    // The sentence of "Speak Test": the field's text, saved or not, with "@Title"
    // → "Tovaret", then "@Producer" → "Orange banana spy", then "@Preview" → the
    // test message (the text of "ALERT_MESSAGE_TEST_MESSAGE").
    static std::string testSentence(std::string_view fieldText, std::string_view testMessage);
};

} // namespace app
