/*
 * Keeps the hooks' shared slots and the choice of preference store, where a null pointer stands
 * for a default store built on first use.
 */
#include "extension/ExtensionState.h"

#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/_UIBackdropView.h"

#include <atomic>

namespace parlume {

namespace {
const store::PreferenceStore& defaultPreferences() {
    static const store::PreferenceStore* const prefs = new store::PreferenceStore();
    return *prefs;
}
// Only borrowed: a store given to setPreferences must outlive every hook that may still read it.
std::atomic<const store::PreferenceStore*> current{nullptr};
} // namespace

ExtensionState& state() {
    static ExtensionState* const s = new ExtensionState();
    return *s;
}

const store::PreferenceStore& preferences() {
    // Acquire pairs with the release in setPreferences, so a thread that sees the new pointer also
    // sees the store's finished contents.
    const store::PreferenceStore* p = current.load(std::memory_order_acquire);
    return p ? *p : defaultPreferences();
}

void setPreferences(const store::PreferenceStore* prefs) { current.store(prefs, std::memory_order_release); }

} // namespace parlume
