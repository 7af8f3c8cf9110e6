#include "app/pages/PageSwitches.h"

namespace app {

using S = PageStep;
using K = FileOperation::Kind;

std::optional<SwitchPlan> pageSwitchPlan(const PageProfile& p, long tag, bool on) {
    if (tag == kUnicornSwitchTag) {
        // The timer starts before the write and is stopped again in the same step
        // when the write fails, so it never ticks for a switch that is off.
        if (on)
            return SwitchPlan{{S::StartTimer},
                              {K::Write, p.unicorn, kUnicornMarker},
                              {},
                              {S::AlertErrorSaving, S::StopTimer, S::ResetBlur, S::SwitchOff}};
        return SwitchPlan{
            {S::StopTimer, S::ResetBlur}, {K::Delete, p.unicorn, {}}, {}, {S::AlertErrorDeleting, S::StartTimer, S::SwitchOn}};
    }
    if (tag == kAutoColorSwitchTag) {
        if (on)
            return SwitchPlan{
                {}, {K::Write, p.autoColor, kAutoColorMarker}, {S::ResetBlur}, {S::AlertErrorSaving, S::SwitchOff, S::ResetBlur}};
        return SwitchPlan{{}, {K::Delete, p.autoColor, {}}, {S::ResetBlur}, {S::AlertErrorDeleting, S::SwitchOn, S::ResetBlur}};
    }
    return std::nullopt;
}

} // namespace app
