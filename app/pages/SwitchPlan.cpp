/*
 * Carries out a plan's file operation; an operation without a path counts as failed.
 */
#include "app/pages/SwitchPlan.h"

namespace app {

bool FileOperation::apply(const store::PreferenceStore& store) const {
    if (!path) return false;
    return kind == Kind::Write ? store.writeText(path, text) : store.remove(path);
}

} // namespace app
