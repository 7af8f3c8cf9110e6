#include "app/pages/PageProfile.h"

namespace app {

const PageProfile& bannerProfile() {
    static const PageProfile p{
        store::Surface::Banner,   store::kBannerImage,   store::kBannerColour,    store::kBannerColourAlpha,
        store::kBannerTextColour, store::kUnicornEffect, store::kBannerAutoColor, "Banner Color"};
    return p;
}

const PageProfile& lockscreenProfile() {
    static const PageProfile p{
        store::Surface::LockScreen,   store::kLockScreenImage,         store::kLockScreenColour,    store::kLockScreenColourAlpha,
        store::kLockScreenTextColour, store::kLockScreenUnicornEffect, store::kLockScreenAutoColor, "Lockscreen Color"};
    return p;
}

std::string colorAlphaTitle(std::string_view alphaText) { return "Color Alpha: " + std::string(alphaText); }

PageLayout::PageLayout(double w, double h) : width(w), height(h) {}

CGRect PageLayout::previewBanner() const { return CGRectMake(0, 0, width, 60); }
CGRect PageLayout::previewIcon() const { return CGRectMake(20, 15, 20, 20); }
CGRect PageLayout::previewTitle() const { return CGRectMake(60, 15, width - 60, 20); }
CGRect PageLayout::previewDetail() const { return CGRectMake(60, 30, width - 60, 20); }
CGSize PageLayout::scrollContentSize() const { return CGSizeMake(width, height + 20); }
double PageLayout::rowY(PageRow row) { return 70 + 60.0 * static_cast<int>(row); }
CGRect PageLayout::row(PageRow r) const { return CGRectMake(0, rowY(r), width, kRowHeight); }

CGRect PageLayout::groupButton(PageRow r, long tag) const {
    double y = rowY(r);
    switch (tag) {
    case 1:
        return CGRectMake(0, y, width / 2 - 2, kRowHeight);
    case 2:
        return CGRectMake(width / 2 + 2, y, width / 2 - 2, kRowHeight);
    default:
        return CGRectMake(0, y, width, kRowHeight);
    }
}

CGPoint PageLayout::switchOrigin() const { return CGPointMake(width - kSwitchInset, kSwitchTop); }
CGRect PageLayout::switchCaption() const { return CGRectMake(0, 0, width - kSwitchInset, kRowHeight); }

} // namespace app
