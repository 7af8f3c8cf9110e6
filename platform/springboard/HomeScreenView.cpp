#include "HomeScreenView.h"

#include "InstalledApps.h"

#include "ClockText.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

OBJC_CLASS_DEFINE(HomeScreenView, UIView)
void HomeScreenView::registerMethods(objc::ClassBuilder<HomeScreenView>&) {}

CGRect HomeScreenView::iconFrame(size_t index) {
    // Index 5 gives column 1 and row 1, so its icon starts at x = 16 + 76 = 92 and y = 44 + 92 =
    // 136.
    size_t col = index % 4, row = index / 4;
    return CGRectMake(16 + 76.0 * col, 44 + 92.0 * row, kIconSide, kIconSide);
}

void HomeScreenView::setApps(const std::vector<InstalledApp>& apps, UIImage* wallpaper) {
    while (!subviews().empty()) {
        objc::Strong<UIView> last = subviews().back();
        last->removeFromSuperview();
    }
    auto back = makeView<UIImageView>(bounds());
    back->setImage(wallpaper);
    addSubview(back);
    // Six rows of four; apps past the 24th are not shown.
    for (size_t i = 0; i < apps.size() && i < 24; ++i) {
        CGRect f = iconFrame(i);
        auto icon = makeView<UIImageView>(f);
        icon->setImage(apps[i].icon);
        addSubview(icon);
        // The label is 60 + 16 = 76 points wide, the column pitch, so neighbouring names meet
        // without overlapping.
        auto name = makeView<UILabel>(CGRectMake(f.origin.x - 8, f.maxY() + 4, f.size.width + 16, 16));
        name->setTextString(apps[i].name);
        name->setFont(UIFont::systemFontOfSize(12));
        name->setTextColor(UIColor::whiteColor());
        name->setTextAlignment(NSTextAlignmentCenter);
        addSubview(name);
    }
    clock_ = makeView<UILabel>(CGRectMake(0, 0, bounds().size.width, 20));
    clock_->setFont(UIFont::boldSystemFontOfSize(12));
    clock_->setTextColor(UIColor::whiteColor());
    clock_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(clock_);
    updateClock();
}

void HomeScreenView::updateClock() {
    if (!clock_) return;
    clock_->setTextString(springboard::clockText("%H:%M"));
}

void HomeScreenView::setStatusBarHidden(bool hidden) {
    if (!clock_ || clock_->isHidden() == hidden) return;
    clock_->setHidden(hidden);
}
