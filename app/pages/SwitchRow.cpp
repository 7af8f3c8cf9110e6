#include "app/pages/SwitchRow.h"

#include "app/common/PageContract.h"
#include "app/pages/PageRows.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"

using objc::operator""_sel;

namespace app {

SwitchRow SwitchRow::build(CGRect frame, const char* caption, objc::Object* target, const char* action, long tag) {
    return build(frame, frame.size.width - kSwitchInset, caption, target, action, tag);
}

SwitchRow SwitchRow::build(CGRect frame, double switchX, const char* caption, objc::Object* target, const char* action,
                           long tag) {
    SwitchRow row;
    row.panel = ::makeView<UIView>(frame);
    objc::send(row.panel, "setBackgroundColor:"_sel, darkBGColor().get());

    row.toggle = ::makeView<UISwitch>(CGRectMake(switchX, kSwitchTop, UISwitch::kWidth, UISwitch::kHeight));
    objc::send(row.toggle, "setTag:"_sel, tag);
    objc::send(row.toggle, "addTarget:action:forControlEvents:"_sel, target, objc::sel_registerName(action),
               static_cast<unsigned long>(UIControlEventValueChanged));
    objc::send(row.panel, "addSubview:"_sel, row.toggle.get());

    row.caption = ::makeView<UILabel>(CGRectMake(0, 0, frame.size.width - kSwitchInset, kRowHeight));
    objc::send(row.caption, "setText:"_sel, NSString::string(caption).get());
    objc::send(row.caption, "setTextAlignment:"_sel, static_cast<long>(NSTextAlignmentCenter));
    objc::send(row.caption, "setFont:"_sel, UIFont::fontWithName(kRowFont, kRowFontSize).get());
    objc::send(row.caption, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(row.panel, "addSubview:"_sel, row.caption.get());
    return row;
}

} // namespace app
