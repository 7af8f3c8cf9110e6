#pragma once
// The Notification Centre page's preview header as a small state: the colour
// strip's look, its glow and the unicorn timer. Each operation of the page maps
// onto one method here, which updates the state and lists what the views must
// do. The operations that depend on other effects read those effects' files
// (never the switches) from the store at the moment they run.
#include "platform/graphics/Geometry.h"
#include "store/PreferenceStore.h"

#include <vector>

namespace app {

// The preview's geometry and look, for a page of width W.
inline constexpr double kNotificationStripAlpha = 0.4; // the colour strip (0, 0, W, 20)
inline constexpr CGSize kNotificationGlowOffset{0, 5}; // the glow's shadow …
inline constexpr double kNotificationGlowOpacity = 1;
inline constexpr double kNotificationGlowRadius = 10;
inline constexpr double kNotificationTimerInterval = 0.1;                                    // changeColor, repeating
inline CGRect notificationPreviewFrame(double width) { return CGRectMake(0, 0, width, 60); } // dark blur over it
inline CGRect notificationStripFrame(double width) { return CGRectMake(0, 0, width, 20); }   // light blur over it
inline constexpr CGRect kNotificationPreviewIcon{{15, 2.5}, {15, 15}};                       // "AppIcon60x60", corner radius 6
inline constexpr CGRect kNotificationPreviewLabel{{40, 2.5}, {100, 15}}; // "TEST_BANNER", bold system 14, white

// What the page does to its views, in order. "Strip colour" is both the strip's
// background and its layer's shadow colour.
enum class PreviewEffect {
    StripRandom,     // a new random colour becomes the strip colour
    StripDominant,   // the preview icon's dominant colour becomes the strip colour
    StripDark,       // darkBGColor becomes the strip colour
    ScheduleTimer,   // a repeating 0.1 s timer calling changeColor, kept in colorChanger
    InvalidateTimer, // colorChanger invalidated and cleared
    GlowOn,          // shadow offset (0, 5), opacity 1, radius 10
    GlowOff,         // shadow opacity 0
};

class NotificationPreview {
public:
    enum class Look {
        None,     // just built: no colour yet
        Dark,     // darkBGColor, after stopTimer
        Random,   // a random colour (addGlow or a tick)
        Dominant, // the icon's dominant colour
    };

    Look look() const { return look_; }
    bool glow() const { return glow_; }
    bool timerRunning() const { return timer_; }

    std::vector<PreviewEffect> changeColor();
    std::vector<PreviewEffect> startTimer();
    std::vector<PreviewEffect> stopTimer();
    std::vector<PreviewEffect> addGlow();
    // Shadow off; then, unless the unicorn file exists, stopTimer.
    std::vector<PreviewEffect> removeGlow(const store::PreferenceStore& store);
    std::vector<PreviewEffect> setDominantColor();
    // Unless the unicorn file exists, stopTimer; else unless the glow file exists,
    // removeGlow; else the strip turns dark.
    std::vector<PreviewEffect> removeDominantColor(const store::PreferenceStore& store);
    // A tick of the running timer.
    std::vector<PreviewEffect> tick() { return changeColor(); }

private:
    Look look_ = Look::None; // the strip colour
    bool glow_ = false;      // the shadow is on
    bool timer_ = false;     // colorChanger runs
};

} // namespace app
