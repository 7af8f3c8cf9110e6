#include "store/StyleDecisions.h"

namespace store {

BannerStyle bannerStyle(const PreferenceStore& s) {
    if (s.isPresent(kUnicornEffect)) return BannerStyle::Unicorn;
    if (s.isPresent(kBannerImage)) return BannerStyle::Picture;
    if (s.isPresent(kBannerColour)) return BannerStyle::Color;
    if (s.isPresent(kBannerAutoColor)) return BannerStyle::AutoColor;
    return BannerStyle::None;
}

bool laysOutStockBackdrop(const PreferenceStore& s) { return bannerStyle(s) == BannerStyle::None; }

BannerAppearPlan bannerAppearPlan(const PreferenceStore& s) {
    using Tint = BannerAppearPlan::Tint;
    switch (bannerStyle(s)) {
    case BannerStyle::Unicorn:
        return {true, true, Tint::None};
    case BannerStyle::Picture:
        return {false, true, Tint::Picture};
    case BannerStyle::Color:
        return {false, true, Tint::Color};
    case BannerStyle::AutoColor:
    case BannerStyle::None:
        break;
    }
    return {};
}

bool addsIconBackdrop(const PreferenceStore& s) { return bannerStyle(s) == BannerStyle::AutoColor; }

// The unicorn file comes first in bannerStyle, so this one test agrees with BannerStyle::Unicorn.
bool stopsUnicornTimer(const PreferenceStore& s) { return s.isPresent(kUnicornEffect); }

LockScreenStyle lockScreenStyle(const PreferenceStore& s) {
    if (s.isPresent(kLockScreenUnicornEffect)) return LockScreenStyle::Unicorn;
    if (s.isPresent(kLockScreenImage)) return LockScreenStyle::Picture;
    if (s.isPresent(kLockScreenColour)) return LockScreenStyle::Color;
    if (s.isPresent(kLockScreenAutoColor)) return LockScreenStyle::AutoColor;
    return LockScreenStyle::None;
}

LockScreenCellPlan lockScreenCellPlan(const PreferenceStore& s) {
    using Tint = LockScreenCellPlan::Tint;
    switch (lockScreenStyle(s)) {
    case LockScreenStyle::Unicorn:
        return {true, Tint::Random};
    case LockScreenStyle::Picture:
        return {true, Tint::Picture};
    case LockScreenStyle::Color:
        return {true, Tint::Color};
    case LockScreenStyle::AutoColor:
        return {true, Tint::Icon};
    case LockScreenStyle::None:
        break;
    }
    return {};
}

bool removesStockBackdrop(const PreferenceStore& s) {
    return s.isPresent(kNotificationUnicornEffect) || s.isPresent(kNotificationAutoColor);
}

bool headerColorIsRandom(const PreferenceStore& s) { return s.isPresent(kNotificationUnicornEffect); }

bool buildsHeaderBackground(const PreferenceStore& s, bool clearButton) {
    // With a clear button the Today-view file is not tested at all.
    if (!clearButton && !s.isPresent(kNotificationTodayView)) return false;
    return removesStockBackdrop(s);
}

bool headerGlows(const PreferenceStore& s) { return s.isPresent(kNotificationGlow); }

HeaderBackgroundPlan headerBackgroundPlan(const PreferenceStore& s, bool clearButton) {
    // Returning here keeps glow false whenever build is false, and spares the glow test.
    if (!buildsHeaderBackground(s, clearButton)) return {};
    return {true, headerGlows(s)};
}

} // namespace store
