// The Notification Centre page: its rows and plans, the initial state, and the
// preview header's state machine over the four files.
#include "PagesFixture.h"

#include "app/pages/NotificationPreview.h"
#include "app/pages/NotificationSwitches.h"

using namespace app;
using namespace pagestest;
using E = PreviewEffect;
using Look = NotificationPreview::Look;

namespace {

using NotificationPageTest = PagesTest;

// A page in miniature: runs a plan's preview steps on the state machine,
// reading the other effects' files from the store.
struct Page {
    // run() drops the effects these calls return, so tests that use Page see only the state left
    // behind.
    NotificationPreview preview;
    bool switchOn = false;
    std::vector<PageStep> alerts;

    void run(const store::PreferenceStore& store, const std::vector<PageStep>& steps) {
        for (PageStep s : steps) {
            switch (s) {
            case PageStep::AddGlow:
                preview.addGlow();
                break;
            case PageStep::RemoveGlow:
                preview.removeGlow(store);
                break;
            case PageStep::StartTimer:
                preview.startTimer();
                break;
            case PageStep::StopTimer:
                preview.stopTimer();
                break;
            case PageStep::SetDominantColor:
                preview.setDominantColor();
                break;
            case PageStep::RemoveDominantColor:
                preview.removeDominantColor(store);
                break;
            case PageStep::SwitchOn:
                switchOn = true;
                break;
            case PageStep::SwitchOff:
                switchOn = false;
                break;
            case PageStep::AlertErrorSaving:
            case PageStep::AlertErrorDeleting:
                alerts.push_back(s);
                break;
            default:
                ADD_FAILURE() << "not a step of this page";
                break;
            }
        }
    }
    void flip(const store::PreferenceStore& store, long tag, bool on) {
        switchOn = on;
        std::optional<SwitchPlan> plan = notificationSwitchPlan(tag, on);
        ASSERT_TRUE(plan);
        run(store, plan->before);
        run(store, plan->file.apply(store) ? plan->onSuccess : plan->onFailure);
    }
};

} // namespace

TEST(NotificationSwitches, RowsAndPlans) {
    EXPECT_STREQ(kNotificationRows[2].label, "Auto Color");
    EXPECT_STREQ(kNotificationRows[2].marker, "Auto Colour");
    EXPECT_STREQ(kNotificationRows[3].label, "Effect Today Section");
    using K = FileOperation::Kind;
    EXPECT_EQ(*notificationSwitchPlan(0, true),
              (SwitchPlan{{PageStep::AddGlow},
                          {K::Write, store::kNotificationGlow, "Glow"},
                          {},
                          {PageStep::AlertErrorSaving, PageStep::RemoveGlow, PageStep::SwitchOff}}));
    EXPECT_EQ(*notificationSwitchPlan(2, false),
              (SwitchPlan{{PageStep::RemoveDominantColor},
                          {K::Delete, store::kNotificationAutoColor, {}},
                          {},
                          {PageStep::AlertErrorDeleting, PageStep::SetDominantColor, PageStep::SwitchOn}}));
    EXPECT_EQ(
        *notificationSwitchPlan(3, true),
        (SwitchPlan{
            {}, {K::Write, store::kNotificationTodayView, "Today View"}, {}, {PageStep::AlertErrorSaving, PageStep::SwitchOff}}));
    EXPECT_FALSE(notificationSwitchPlan(4, true));
    EXPECT_FALSE(notificationSwitchPlan(-1, false));
}

TEST(NotificationSwitches, InitialStateRowByRow) {
    NotificationInitialState none = NotificationInitialState::read(PresenceStore{});
    EXPECT_EQ(none.on, (std::array<bool, 4>{}));
    EXPECT_TRUE(none.steps.empty());
    NotificationInitialState all =
        NotificationInitialState::read(PresenceStore{{store::kNotificationGlow, store::kNotificationUnicornEffect,
                                                      store::kNotificationAutoColor, store::kNotificationTodayView}});
    EXPECT_EQ(all.on, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(all.steps, (std::vector<PageStep>{PageStep::AddGlow, PageStep::StartTimer, PageStep::SetDominantColor}));
    NotificationInitialState today = NotificationInitialState::read(PresenceStore{{store::kNotificationTodayView}});
    EXPECT_EQ(today.on, (std::array<bool, 4>{false, false, false, true}));
    EXPECT_TRUE(today.steps.empty());
}

TEST(NotificationPreview, StartsWithoutColorShadowOrTimer) {
    NotificationPreview p;
    EXPECT_EQ(p.look(), Look::None);
    EXPECT_FALSE(p.glow());
    EXPECT_FALSE(p.timerRunning());
    EXPECT_EQ(p.addGlow(), (std::vector<E>{E::StripRandom, E::GlowOn}));
    EXPECT_EQ(p.look(), Look::Random);
    EXPECT_EQ(p.startTimer(), std::vector<E>{E::ScheduleTimer});
    EXPECT_EQ(p.tick(), std::vector<E>{E::StripRandom});
    EXPECT_EQ(p.stopTimer(), (std::vector<E>{E::InvalidateTimer, E::StripDark}));
    EXPECT_EQ(p.look(), Look::Dark);
    EXPECT_TRUE(p.glow()); // the shadow stays, in the dark colour
}

TEST(NotificationPreview, RemovingGlowOrAutoColorConsultsTheOtherFiles) {
    const std::string unicorn = store::kNotificationUnicornEffect, glow = store::kNotificationGlow;
    struct Case {
        const char* name;
        std::set<std::string> files; // present when the operation runs
        bool glowBefore, timerBefore;
        std::vector<E> effects;
        Look look;
        bool glow;
        bool timer;
    };
    const Case removeGlow[] = {
        {"unicorn off", {}, true, false, {E::GlowOff, E::InvalidateTimer, E::StripDark}, Look::Dark, false, false},
        {"unicorn on: colours keep cycling", {unicorn}, true, true, {E::GlowOff}, Look::Random, false, true},
    };
    for (const Case& c : removeGlow) {
        SCOPED_TRACE(c.name);
        NotificationPreview p;
        p.addGlow();
        if (c.timerBefore) p.startTimer();
        EXPECT_EQ(p.removeGlow(PresenceStore{c.files}), c.effects);
        EXPECT_EQ(p.look(), c.look);
        EXPECT_EQ(p.glow(), c.glow);
        EXPECT_EQ(p.timerRunning(), c.timer);
    }
    const Case removeDominant[] = {
        {"unicorn and glow on: dark until the next tick", {unicorn, glow}, true, true, {E::StripDark}, Look::Dark, true, true},
        {"unicorn on, glow off: colour kept", {unicorn}, false, true, {E::GlowOff}, Look::Dominant, false, true},
        {"unicorn off, glow on: dark, shadow kept",
         {glow},
         true,
         false,
         {E::InvalidateTimer, E::StripDark},
         Look::Dark,
         true,
         false},
        {"nothing else on", {}, false, false, {E::InvalidateTimer, E::StripDark}, Look::Dark, false, false},
    };
    for (const Case& c : removeDominant) {
        SCOPED_TRACE(c.name);
        NotificationPreview p;
        if (c.glowBefore) p.addGlow();
        if (c.timerBefore) p.startTimer();
        p.setDominantColor();
        EXPECT_EQ(p.removeDominantColor(PresenceStore{c.files}), c.effects);
        EXPECT_EQ(p.look(), c.look);
        EXPECT_EQ(p.glow(), c.glow);
        EXPECT_EQ(p.timerRunning(), c.timer);
    }
}

TEST_F(NotificationPageTest, SwitchesDriveThePreviewThroughTheFiles) {
    Page page;
    page.flip(store_, 0, true); // Glow
    EXPECT_EQ(contents(store::kNotificationGlow), "Glow");
    EXPECT_TRUE(page.preview.glow());
    EXPECT_EQ(page.preview.look(), Look::Random);
    page.flip(store_, 1, true); // Unicorn Effect, with glow on
    EXPECT_EQ(contents(store::kNotificationUnicornEffect), "Unicorn Effect");
    EXPECT_TRUE(page.preview.timerRunning());
    page.flip(store_, 0, false); // glow off: only the shadow goes
    EXPECT_FALSE(present(store::kNotificationGlow));
    EXPECT_FALSE(page.preview.glow());
    EXPECT_TRUE(page.preview.timerRunning());
    page.flip(store_, 2, true);
    EXPECT_EQ(contents(store::kNotificationAutoColor), "Auto Colour");
    EXPECT_EQ(page.preview.look(), Look::Dominant);
    NotificationPreview before = page.preview;
    page.flip(store_, 3, true); // Today View: the preview is left alone
    EXPECT_EQ(contents(store::kNotificationTodayView), "Today View");
    EXPECT_EQ(page.preview.look(), before.look());
    EXPECT_EQ(page.preview.timerRunning(), before.timerRunning());
    page.flip(store_, 1, false);
    EXPECT_FALSE(page.preview.timerRunning());
    EXPECT_EQ(page.preview.look(), Look::Dark);
    EXPECT_TRUE(page.alerts.empty());
}

TEST_F(NotificationPageTest, FailuresPutTheSwitchAndThePreviewBack) {
    Page page;
    // Glow switched off after its file vanished: the delete fails, glow comes back.
    page.flip(store_, 0, false);
    EXPECT_EQ(page.alerts, std::vector<PageStep>{PageStep::AlertErrorDeleting});
    EXPECT_TRUE(page.switchOn);
    EXPECT_TRUE(page.preview.glow());
    Page today;
    today.flip(store_, 3, false);
    EXPECT_TRUE(today.switchOn);
    EXPECT_EQ(today.preview.look(), Look::None);

    removeFolder();
    Page unicorn;
    unicorn.flip(store_, 1, true);
    EXPECT_EQ(unicorn.alerts, std::vector<PageStep>{PageStep::AlertErrorSaving});
    EXPECT_FALSE(unicorn.preview.timerRunning()); // the timer it had just started is stopped
    EXPECT_FALSE(unicorn.switchOn);
    Page autoColor;
    autoColor.flip(store_, 2, true);
    EXPECT_FALSE(autoColor.switchOn);
    EXPECT_EQ(autoColor.preview.look(), Look::Dark); // removeDominantColor with nothing else on
    EXPECT_FALSE(present(store::kNotificationAutoColor));
}
