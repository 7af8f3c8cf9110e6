#pragma once
// What a page's switch does when it is flipped, as data: the preview steps that
// come first, the one file operation, and the steps after it succeeded or
// failed. The page runs `before`, applies `file`, then runs the matching list.
#include "store/PreferenceStore.h"

#include <string>
#include <vector>

namespace app {

// The steps a switch plan names; each is a page method or a platform call.
enum class PageStep {
    StartTimer,          // startTimer
    StopTimer,           // stopTimer
    ResetBlur,           // resetBlur
    AddGlow,             // addGlow (Notification Centre page)
    RemoveGlow,          // removeGlow
    SetDominantColor,    // setDominantColor
    RemoveDominantColor, // removeDominantColor
    AlertErrorSaving,    // the "ERROR_SAVING" / "☹" / "OKAY" alert
    AlertErrorDeleting,  // the "ERROR_DELETING" / "☹" / "OKAY" alert
    SwitchOn,            // the sender set on, animated, without its action
    SwitchOff,           // the sender set off, animated, without its action
};

// The page method a step sends ("startTimer", "resetBlur", …); null for the steps
// that are not page methods (the alerts and the switch put back).
const char* pageStepSelector(PageStep step);

// Write a fixed text to a file, or delete it.
struct FileOperation {
    enum class Kind {
        Write,
        Delete
    };
    Kind kind = Kind::Write;
    const char* path = nullptr; // the full fixed path
    std::string text;           // Write: the marker word
    // True when the store carried it out.
    bool apply(const store::PreferenceStore& store) const;
    bool operator==(const FileOperation&) const = default;
};

struct SwitchPlan {
    std::vector<PageStep> before;    // run first
    FileOperation file;              // then this
    std::vector<PageStep> onSuccess; // when it went
    std::vector<PageStep> onFailure; // when it did not
    bool operator==(const SwitchPlan&) const = default;
};

} // namespace app
