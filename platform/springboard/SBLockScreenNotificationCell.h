#pragma once
// One waiting notification on the lock screen: icon, title, message and time. Its text
// colours come from the cell class ("defaultColorForPrimaryText", "defaultColorForSecondaryText").
#include "platform/uikit/UITableViewCell.h"

class SBBulletinListItem;
class UIColor;

class SBLockScreenNotificationCell : public UITableViewCell {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationCell)
public:
    SBLockScreenNotificationCell();
    ~SBLockScreenNotificationCell() override;

    static constexpr double kHeight = 76;

    // "initWithStyle:reuseIdentifier:": the icon, the labels; no selection look.
    objc::Strong<objc::Object> initWithStyle(long style, NSString* reuseIdentifier);
    // Shows the item, asking the cell's class for the text colours through the runtime.
    void configureWithItem(SBBulletinListItem* item);
    // "layoutSubviews".
    void layoutSubviews();

    // The stock colours: white for the title, white at 0.75 for the message.
    static objc::Strong<objc::Object> defaultColorForPrimaryText(objc::Object* cls, objc::SEL);
    static objc::Strong<objc::Object> defaultColorForSecondaryText(objc::Object* cls, objc::SEL);

private:
    objc::Strong<UIImageView> _iconImageView;  // app icon
    objc::Strong<UILabel> _primaryLabel;       // title
    objc::Strong<UILabel> _secondaryLabel;     // message
    objc::Strong<UILabel> _relevanceDateLabel; // time of posting
};
