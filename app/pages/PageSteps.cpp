#include "app/pages/PageSteps.h"

#include "app/common/MessageKeys.h"
#include "app/common/PageContract.h"
#include "app/pages/ButtonGroup.h"

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UISwitch.h"

using objc::operator""_sel;

namespace app {

void PageSteps::run(const std::vector<PageStep>& steps, objc::Object* page, UISwitch* sender, objc::Object* alertDelegate) {
    for (PageStep step : steps) {
        if (const char* name = pageStepSelector(step)) {
            objc::SEL sel = objc::sel_registerName(name);
            if (page && objc::respondsToSelector(page, sel)) objc::send(page, sel);
            continue;
        }
        switch (step) {
        case PageStep::AlertErrorSaving:
            showFailureAlert(kErrorSavingKey, alertDelegate);
            break;
        case PageStep::AlertErrorDeleting:
            showFailureAlert(kErrorDeletingKey, alertDelegate);
            break;
        case PageStep::SwitchOn:
            objc::send(sender, "setOn:animated:"_sel, true, true);
            break;
        case PageStep::SwitchOff:
            objc::send(sender, "setOn:animated:"_sel, false, true);
            break;
        default:
            break; // the page methods, sent above
        }
    }
}

void PageSteps::showAlert(std::string_view title, std::string_view message, objc::Object* delegate) {
    objc::Strong<UIAlertView> alert = UIAlertView::create(title, message, delegate, localized(kOkayKey));
    objc::send(alert, "show"_sel);
}

void PageSteps::showFailureAlert(const char* titleKey, objc::Object* delegate) {
    showAlert(localized(titleKey), kFailureMessage, delegate);
}

} // namespace app
