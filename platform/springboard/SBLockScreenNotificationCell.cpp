#include "SBLockScreenNotificationCell.h"

#include "BBBulletin.h"
#include "SBBulletinListItem.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <ctime>

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(SBLockScreenNotificationCell, UITableViewCell)

SBLockScreenNotificationCell::SBLockScreenNotificationCell() = default;
SBLockScreenNotificationCell::~SBLockScreenNotificationCell() = default;

void SBLockScreenNotificationCell::registerMethods(objc::ClassBuilder<SBLockScreenNotificationCell>& b) {
    b.method<&SBLockScreenNotificationCell::initWithStyle>("initWithStyle:reuseIdentifier:");
    b.method<&SBLockScreenNotificationCell::layoutSubviews>("layoutSubviews");
    // The colours are registered as class methods because configureWithItem sends these selectors
    // to the class object, not to the cell.
    b.classMethod("defaultColorForPrimaryText", &SBLockScreenNotificationCell::defaultColorForPrimaryText);
    b.classMethod("defaultColorForSecondaryText", &SBLockScreenNotificationCell::defaultColorForSecondaryText);
    b.ivar("_iconImageView", &SBLockScreenNotificationCell::_iconImageView);
    b.ivar("_primaryLabel", &SBLockScreenNotificationCell::_primaryLabel);
    b.ivar("_secondaryLabel", &SBLockScreenNotificationCell::_secondaryLabel);
    b.ivar("_relevanceDateLabel", &SBLockScreenNotificationCell::_relevanceDateLabel);
}

Strong<objc::Object> SBLockScreenNotificationCell::defaultColorForPrimaryText(objc::Object*, objc::SEL) {
    return UIColor::whiteColor();
}

Strong<objc::Object> SBLockScreenNotificationCell::defaultColorForSecondaryText(objc::Object*, objc::SEL) {
    return UIColor::colorWithWhite(1, 0.75);
}

Strong<objc::Object> SBLockScreenNotificationCell::initWithStyle(long style, NSString* reuseIdentifier) {
    auto self =
        objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithStyle:reuseIdentifier:"_sel, style, reuseIdentifier);
    if (!self) return self;
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    auto content = contentView();
    _iconImageView = makeView<UIImageView>();
    _iconImageView->setContentMode(static_cast<long>(UIViewContentMode::ScaleAspectFit));
    content->addSubview(_iconImageView);
    _primaryLabel = makeView<UILabel>();
    _primaryLabel->setFont(UIFont::boldSystemFontOfSize(15));
    content->addSubview(_primaryLabel);
    _secondaryLabel = makeView<UILabel>();
    _secondaryLabel->setFont(UIFont::systemFontOfSize(14));
    _secondaryLabel->setNumberOfLines(2);
    content->addSubview(_secondaryLabel);
    _relevanceDateLabel = makeView<UILabel>();
    _relevanceDateLabel->setFont(UIFont::systemFontOfSize(12));
    _relevanceDateLabel->setTextAlignment(NSTextAlignmentRight);
    content->addSubview(_relevanceDateLabel);
    return self;
}

// Sets the image, all three texts and all three colours on every call, so a reused cell keeps
// nothing of the item it showed before.
void SBLockScreenNotificationCell::configureWithItem(SBBulletinListItem* item) {
    auto icon = objc::send<Strong<UIImage>>(item, "iconImage"_sel);
    auto bulletin = objc::send<Strong<objc::Object>>(item, "activeBulletin"_sel);
    auto title = objc::send<Strong<NSString>>(bulletin, "title"_sel);
    auto message = objc::send<Strong<NSString>>(bulletin, "message"_sel);
    _iconImageView->setImage(icon);
    _primaryLabel->setText(title);
    _secondaryLabel->setText(message);
    double when = objc::send<double>(bulletin, "date"_sel);
    // The date is taken as seconds since the Unix epoch; the cast drops the fraction, which the
    // hour and minute display doesn't need.
    time_t t = static_cast<time_t>(when);
    tm local{};
    // The reentrant form fills the caller's own struct instead of a static buffer shared with
    // other callers.
    localtime_r(&t, &local);
    char buf[16];
    // Hours and minutes take five characters and a terminator, for example "09:05", so the buffer
    // has room to spare.
    std::strftime(buf, sizeof buf, "%H:%M", &local);
    _relevanceDateLabel->setTextString(buf);

    // The class decides the colours; a subclass's class is asked in its own right.
    objc::Class* cls = objc::object_getClass(this);
    auto primary = objc::send<Strong<UIColor>>(static_cast<objc::Object*>(cls), "defaultColorForPrimaryText"_sel);
    auto secondary = objc::send<Strong<UIColor>>(static_cast<objc::Object*>(cls), "defaultColorForSecondaryText"_sel);
    // A class that gives no colour leaves the texts white.
    _primaryLabel->setTextColor(primary ? primary.get() : UIColor::whiteColor().get());
    _secondaryLabel->setTextColor(secondary ? secondary.get() : UIColor::whiteColor().get());
    // The time has no colour method of its own and follows the message's colour.
    _relevanceDateLabel->setTextColor(secondary ? secondary.get() : UIColor::whiteColor().get());
    setNeedsLayout();
}

void SBLockScreenNotificationCell::layoutSubviews() {
    // The superclass lays out first, so that the content view's bounds read below are up to date.
    objc::sendSuper(this, classObject(), "layoutSubviews"_sel);
    CGRect b = contentView()->bounds();
    double w = b.size.width;
    _iconImageView->setFrame(CGRectMake(14, 12, 24, 24));
    // In a content view 320 wide the time spans x 256 to 306, which leaves a margin of 14 at the
    // right.
    _relevanceDateLabel->setFrame(CGRectMake(w - 64, 10, 50, 18));
    // At the same width the title runs from 48 to 250, stopping 6 short of the time.
    _primaryLabel->setFrame(CGRectMake(48, 10, w - 48 - 70, 20));
    // The message passes below the time, so it can reach the right margin: 258 wide at a width of
    // 320. With a content height of 76 it is 39 high and ends 6 above the bottom.
    _secondaryLabel->setFrame(CGRectMake(48, 31, w - 48 - 14, b.size.height - 31 - 6));
}
