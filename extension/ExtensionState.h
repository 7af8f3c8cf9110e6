#pragma once
// The extension's process-wide state: six slots that the hooks fill as they run,
// and the preference store every hook reads. Each object slot owns one reference;
// storing a new value releases the previous one, which lives on as long as the
// view it was inserted into holds it.
#include "platform/objc/Object.h"
#include "store/PreferenceStore.h"

class NSTimer;
class UIColor;
class UIView;
class _UIBackdropView;

namespace parlume {

struct ExtensionState {
    objc::Strong<NSTimer> colorChanger;                // the banner unicorn timer while it runs
    objc::Strong<_UIBackdropView> unicornBlur;         // the backdrop that timer recolours
    objc::Strong<UIColor> randColorNotificationCenter; // the colour of the latest header layout
    bool clearButton = false;                          // the flag last given to setHasClearButton:
    objc::Strong<UIView> headerColorView;              // colour view of the latest header background
    objc::Strong<UIView> headerBlurView;               // blur view of the latest header background
};

// The one state of the process; touched on SpringBoard's main thread only.
// Never destroyed, so that no slot is released while the process exits.
ExtensionState& state();

// The preference store the hooks read; a process-wide instance unless replaced
// (benchmarks give one that counts its presence tests). Null restores the default.
const store::PreferenceStore& preferences();
void setPreferences(const store::PreferenceStore* prefs);

} // namespace parlume
