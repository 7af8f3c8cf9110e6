#pragma once
// The lock screen: the dimmed wallpaper, the time and date, the list of waiting
// notifications and the unlock hint.
#include "platform/uikit/UIView.h"

class SBLockScreenNotificationListView;
class UIImage;
class UILabel;

class LockScreenView : public UIView {
    OBJC_CLASS_DECLARE(LockScreenView)
public:
    LockScreenView() = default;
    void build(UIImage* wallpaper);
    // Shows the current time and date.
    void updateClock();
    // Moves the whole lock screen dx points right of its place, as far as the finger
    // has slid it; animated, it springs there (back to 0 when a slide falls short).
    void setSlideOffset(double dx, bool animated);
    double slideOffset() const { return slide_; }
    SBLockScreenNotificationListView* listView() const { return list_.get(); }
    // Where the list sits on screen.
    static constexpr CGRect kListFrame{{0, 170}, {320, 330}};

private:
    objc::Strong<UILabel> time_;                          // "09:41"
    objc::Strong<UILabel> date_;                          // "Tuesday, 5 March"
    objc::Strong<SBLockScreenNotificationListView> list_; // the waiting notifications
    double slide_ = 0;                                    // points moved right by a slide
};
