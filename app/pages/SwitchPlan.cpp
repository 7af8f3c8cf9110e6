#include "app/pages/SwitchPlan.h"

namespace app {

const char* pageStepSelector(PageStep step) {
    switch (step) {
    case PageStep::StartTimer:
        return "startTimer";
    case PageStep::StopTimer:
        return "stopTimer";
    case PageStep::ResetBlur:
        return "resetBlur";
    case PageStep::AddGlow:
        return "addGlow";
    case PageStep::RemoveGlow:
        return "removeGlow";
    case PageStep::SetDominantColor:
        return "setDominantColor";
    case PageStep::RemoveDominantColor:
        return "removeDominantColor";
    case PageStep::AlertErrorSaving:
    case PageStep::AlertErrorDeleting:
    case PageStep::SwitchOn:
    case PageStep::SwitchOff:
        return nullptr;
    }
    return nullptr;
}

bool FileOperation::apply(const store::PreferenceStore& store) const {
    if (!path) return false;
    return kind == Kind::Write ? store.writeText(path, text) : store.remove(path);
}

} // namespace app
