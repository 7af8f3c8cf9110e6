#include "LockScreenView.h"

#include "SBLockScreenNotificationListView.h"

#include "ClockText.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <ctime>

OBJC_CLASS_DEFINE(LockScreenView, UIView)
void LockScreenView::registerMethods(objc::ClassBuilder<LockScreenView>&) {}

void LockScreenView::build(UIImage* wallpaper) {
    // Views added later are drawn above earlier ones, so the dimming layer darkens the wallpaper
    // but not the texts or the list.
    CGRect b = bounds();
    auto back = makeView<UIImageView>(b);
    back->setImage(wallpaper);
    addSubview(back);
    auto dim = makeView<UIView>(b);
    dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    addSubview(dim);
    time_ = makeView<UILabel>(CGRectMake(0, 34, b.size.width, 84));
    time_->setFont(UIFont::fontWithName("HelveticaNeue-UltraLight", 76));
    time_->setTextColor(UIColor::whiteColor());
    time_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(time_);
    date_ = makeView<UILabel>(CGRectMake(0, 120, b.size.width, 24));
    date_->setFont(UIFont::fontWithName("HelveticaNeue-Light", 18));
    date_->setTextColor(UIColor::whiteColor());
    date_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(date_);
    list_ = makeView<SBLockScreenNotificationListView>(kListFrame);
    addSubview(list_);
    // In a view 568 points high the hint starts at 516, below the list, which ends at 170 + 330 =
    // 500.
    auto hint = makeView<UILabel>(CGRectMake(0, b.size.height - 52, b.size.width, 28));
    hint->setTextString("slide to unlock");
    hint->setFont(UIFont::fontWithName("HelveticaNeue-Light", 22));
    hint->setTextColor(UIColor::colorWithWhite(1, 0.8));
    hint->setTextAlignment(NSTextAlignmentCenter);
    addSubview(hint);
    updateClock();
}

void LockScreenView::setSlideOffset(double dx, bool animated) {
    if (dx == slide_) return;
    slide_ = dx;
    CGRect f = frame();
    f.origin.x = dx;
    if (animated)
        UIView::animateWithDuration(
            0.25, [this, f] { setFrame(f); }, {}, 0, UIViewAnimationCurve::EaseOut);
    else UIView::performWithoutAnimation([this, f] { setFrame(f); });
    uikit::setNeedsDisplay();
}

void LockScreenView::updateClock() {
    std::string date = springboard::clockText("%A, %e %B");
    if (auto p = date.find("  "); p != std::string::npos) date.erase(p, 1);
    time_->setTextString(springboard::clockText("%H:%M"));
    date_->setTextString(date);
}
