#pragma once
// One switch row of a page: the dark panel, its switch and the caption beside it.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

class UILabel;
class UISwitch;
class UIView;

namespace app {

struct SwitchRow {
    objc::Strong<UIView> panel;    // frame as given, the page's darkBGColor
    objc::Strong<UISwitch> toggle; // at switchX (by default the panel's width less kSwitchInset), kSwitchTop; off
    objc::Strong<UILabel> caption; // (0, 0, panel width − kSwitchInset, 50), centred, white, the row font

    // Builds the row: the switch sends action to target when its value changes and
    // carries tag; the switch goes into the panel below the caption. The panel is
    // not added anywhere: the page puts it where it belongs.
    static SwitchRow build(CGRect frame, const char* caption, objc::Object* target, const char* action, long tag = 0);
    static SwitchRow build(CGRect frame, double switchX, const char* caption, objc::Object* target, const char* action, long tag);
};

} // namespace app
