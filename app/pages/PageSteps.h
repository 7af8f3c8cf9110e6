#pragma once
// Carrying out what a page's rules return: the page's own methods, the failure
// alerts and the switch put back. Every page runs its steps and shows its alerts
// through here.
#include "app/pages/SwitchPlan.h"
#include "platform/objc/Runtime.h"

#include <string_view>
#include <vector>

class UISwitch;

namespace app {

struct PageSteps {
    // Each step in order: a page method is sent to the page (a page without that
    // method has no use for the step and skips it); the alerts are
    // showFailureAlert's; SwitchOn and SwitchOff set the sender, animated, without
    // its action.
    static void run(const std::vector<PageStep>& steps, objc::Object* page, UISwitch* sender, objc::Object* alertDelegate);

    // An alert with the title and message as given and one button, "OKAY".
    static void showAlert(std::string_view title, std::string_view message, objc::Object* delegate);
    // The alert of a failed file operation: the text of titleKey ("ERROR_SAVING" or
    // "ERROR_DELETING"), "☹", "OKAY".
    static void showFailureAlert(const char* titleKey, objc::Object* delegate);
};

} // namespace app
