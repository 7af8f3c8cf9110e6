#pragma once
// What each styling hook does, decided from the preference store alone. Every
// function tests the files afresh, in a fixed order, stopping as soon as the
// answer is known; the caller turns the plan into view operations.
#include "store/PreferenceStore.h"

namespace store {

// ---- banners ----

// The first present of the unicorn, picture, colour and auto-colour files wins.
enum class BannerStyle {
    Unicorn,
    Picture,
    Color,
    AutoColor,
    None
};
BannerStyle bannerStyle(const PreferenceStore& store);

// The stock backdrop is laid out only when no style is set.
bool laysOutStockBackdrop(const PreferenceStore& store);

// What happens when a banner is about to appear.
struct BannerAppearPlan {
    enum class Tint {
        None,
        Picture,
        Color
    };
    bool startTimer = false;  // schedule the 0.1 s recolouring timer and keep the backdrop for it
    bool addBackdrop = false; // insert a tinted backdrop at the bottom of the banner
    Tint tint = Tint::None;   // where the backdrop's colour comes from; None: no colour
    bool operator==(const BannerAppearPlan&) const = default;
};
BannerAppearPlan bannerAppearPlan(const PreferenceStore& store);

// When the banner gets its context: a backdrop tinted with the icon's dominant colour.
bool addsIconBackdrop(const PreferenceStore& store);

// When the banner is dismissed: stop the unicorn timer.
bool stopsUnicornTimer(const PreferenceStore& store);

// ---- lock-screen cells ----

enum class LockScreenStyle {
    Unicorn,
    Picture,
    Color,
    AutoColor,
    None
};
LockScreenStyle lockScreenStyle(const PreferenceStore& store);

// What a cell handed out gets.
struct LockScreenCellPlan {
    enum class Tint {
        None,
        Random,
        Picture,
        Color,
        Icon
    };
    bool addBackdrop = false; // one tinted backdrop at the bottom of the content view
    Tint tint = Tint::None;   // the backdrop's colour source
    bool operator==(const LockScreenCellPlan&) const = default;
};
LockScreenCellPlan lockScreenCellPlan(const PreferenceStore& store);

// ---- Notification Centre headers ----

// A vibrant header or footer loses its stock backdrop while unicorn or auto colour is on.
bool removesStockBackdrop(const PreferenceStore& store);
// A header's colour at layout: random with unicorn on, else the icon's dominant colour.
bool headerColorIsRandom(const PreferenceStore& store);
// A background is built when a colour option is on and either the Today-view option
// is on or the last header was told it has a clear button.
bool buildsHeaderBackground(const PreferenceStore& store, bool clearButton);
bool headerGlows(const PreferenceStore& store);

struct HeaderBackgroundPlan {
    bool build = false; // make the colour view and the blur view
    bool glow = false;  // give the colour view a shadow of its colour
    bool operator==(const HeaderBackgroundPlan&) const = default;
};
HeaderBackgroundPlan headerBackgroundPlan(const PreferenceStore& store, bool clearButton);

} // namespace store
