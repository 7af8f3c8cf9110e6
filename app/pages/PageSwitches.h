#pragma once
// The banner and lock-screen pages' two switches (changeSwitch:): the unicorn
// effect (tag 0) and auto colour (tag 1), as plans over the page's profile.
#include "app/pages/PageProfile.h"
#include "app/pages/SwitchPlan.h"

#include <optional>

namespace app {

inline constexpr long kUnicornSwitchTag = 0;
inline constexpr long kAutoColorSwitchTag = 1;

// The plan for the switch with this tag, now on or off; none for another tag.
std::optional<SwitchPlan> pageSwitchPlan(const PageProfile& profile, long tag, bool on);

} // namespace app
