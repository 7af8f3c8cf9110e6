#pragma once
// The Notification Centre page's four switch rows: their files, texts and preview
// operations, the plans of changeSwitch:, and the initial state from the store.
#include "app/pages/SwitchPlan.h"

#include <array>
#include <optional>

namespace app {

struct NotificationSwitchRow {
    long tag;                        // 0…3, top to bottom
    const char* label;               // the row's caption
    const char* file;                // its marker file
    const char* marker;              // the text written when switched on
    std::optional<PageStep> onStep;  // the preview operation when switched on
    std::optional<PageStep> offStep; // and when switched off
    double y;                        // the row's y in the scroll view
};

inline constexpr std::array<NotificationSwitchRow, 4> kNotificationRows{{
    {0, "Glow", store::kNotificationGlow, "Glow", PageStep::AddGlow, PageStep::RemoveGlow, 70},
    {1, "Unicorn Effect", store::kNotificationUnicornEffect, "Unicorn Effect", PageStep::StartTimer, PageStep::StopTimer, 130},
    {2, "Auto Color", store::kNotificationAutoColor, "Auto Colour", PageStep::SetDominantColor, PageStep::RemoveDominantColor,
     190},
    {3, "Effect Today Section", store::kNotificationTodayView, "Today View", std::nullopt, std::nullopt, 250},
}};

// changeSwitch: for the sender's tag and new position; none for another tag.
// Tags 0–2 run their preview operation before the file operation and the
// opposite one after a failure; tag 3 leaves the preview alone.
std::optional<SwitchPlan> notificationSwitchPlan(long tag, bool on);

// loadingStage, row by row: each switch whose file exists is set on (animated)
// and its on operation runs, in row order.
struct NotificationInitialState {
    std::array<bool, 4> on{};    // by tag
    std::vector<PageStep> steps; // the on operations, in row order
    static NotificationInitialState read(const store::PreferenceStore& store);
};

} // namespace app
