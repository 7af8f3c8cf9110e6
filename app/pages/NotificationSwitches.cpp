/*
 * Derives switch plans and the page's starting state from one row table, touching neither views
 * nor files beyond presence tests.
 */
#include "app/pages/NotificationSwitches.h"

namespace app {

std::optional<SwitchPlan> notificationSwitchPlan(long tag, bool on) {
    // The tag indexes the table directly, so each row's tag must equal its position.
    if (tag < 0 || tag > 3) return std::nullopt;
    const NotificationSwitchRow& row = kNotificationRows[static_cast<size_t>(tag)];
    SwitchPlan plan;
    std::optional<PageStep> step = on ? row.onStep : row.offStep;
    std::optional<PageStep> undo = on ? row.offStep : row.onStep;
    if (step) plan.before.push_back(*step);
    plan.file = on ? FileOperation{FileOperation::Kind::Write, row.file, row.marker}
                   : FileOperation{FileOperation::Kind::Delete, row.file, {}};
    // When switching Glow on fails, this list becomes AlertErrorSaving, RemoveGlow, SwitchOff: the
    // preview is undone before the switch goes back.
    plan.onFailure.push_back(on ? PageStep::AlertErrorSaving : PageStep::AlertErrorDeleting);
    if (undo) plan.onFailure.push_back(*undo);
    plan.onFailure.push_back(on ? PageStep::SwitchOff : PageStep::SwitchOn);
    return plan;
}

NotificationInitialState NotificationInitialState::read(const store::PreferenceStore& store) {
    NotificationInitialState s;
    for (const NotificationSwitchRow& row : kNotificationRows) {
        if (!store.isPresent(row.file)) continue;
        s.on[static_cast<size_t>(row.tag)] = true;
        // The Today row has no step, so it sets its flag only.
        if (row.onStep) s.steps.push_back(*row.onStep);
    }
    return s;
}

} // namespace app
