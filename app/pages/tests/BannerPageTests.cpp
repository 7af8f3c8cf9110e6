// The banner and lock-screen pages: profiles, initial state, the preview rules,
// the button groups and the two switches.
#include "PagesFixture.h"

#include "app/pages/ButtonGroup.h"
#include "app/pages/PageInitialState.h"
#include "app/pages/PagePreview.h"
#include "app/pages/PageSwitches.h"

#include "store/PreferenceFiles.h"

using namespace app;
using namespace pagestest;
using Source = BlurTint::Source;

namespace {

using BannerPageTest = PagesTest;

// Runs a switch plan the way a page does, keeping what the steps did.
struct PageModel {
    bool timer = false;    // the unicorn timer runs
    bool switchOn = false; // the sender's position
    int resets = 0;        // resetBlur calls
    std::vector<PageStep> alerts;
    // Counts starts that arrive while the timer already runs; a plan that restarts the timer
    // without stopping it first would show up here.
    int timerStartsWhileRunning = 0;

    void run(const std::vector<PageStep>& steps) {
        for (PageStep s : steps) {
            switch (s) {
            case PageStep::StartTimer:
                timerStartsWhileRunning += timer;
                timer = true;
                break;
            case PageStep::StopTimer:
                timer = false;
                break;
            case PageStep::ResetBlur:
                ++resets;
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
                ADD_FAILURE() << "a step the banner page has not";
                break;
            }
        }
    }
    // The user flips the switch to `on`; the action runs to its end before any tick.
    void flip(const store::PreferenceStore& store, const PageProfile& profile, long tag, bool on) {
        switchOn = on;
        std::optional<SwitchPlan> plan = pageSwitchPlan(profile, tag, on);
        ASSERT_TRUE(plan);
        run(plan->before);
        run(plan->file.apply(store) ? plan->onSuccess : plan->onFailure);
    }
};

} // namespace

TEST(PageProfiles, EachPageHasItsOwnSixFiles) {
    const PageProfile& b = bannerProfile();
    const PageProfile& l = lockscreenProfile();
    EXPECT_EQ(store::fileName(b.picture), "BannerImage.png");
    EXPECT_EQ(store::fileName(b.unicorn), "UnicornEffect.txt");
    EXPECT_EQ(store::fileName(b.autoColor), "BannerAutoColor.txt");
    EXPECT_EQ(store::fileName(l.unicorn), "LockScreenUnicornEffect.txt");
    EXPECT_EQ(store::fileName(l.autoColor), "LockScreenAutoColor.txt");
    EXPECT_STREQ(b.colorButtonTitle, "Banner Color");
    EXPECT_STREQ(l.colorButtonTitle, "Lockscreen Color");
    std::set<std::string> files;
    for (const PageProfile* p : {&b, &l})
        for (const char* f : {p->picture, p->color, p->alpha, p->textColor, p->unicorn, p->autoColor}) files.insert(f);
    EXPECT_EQ(files.size(), 12u); // no file is shared between the pages

    PageLayout layout(320, 568);
    const double ys[] = {70, 130, 190, 250, 310, 370};
    for (size_t i = 0; i < kPageRows.size(); ++i) EXPECT_EQ(layout.row(kPageRows[i]), CGRectMake(0, ys[i], 320, 50));
    EXPECT_EQ(layout.groupButton(PageRow::Color, 0), CGRectMake(0, 250, 320, 50));
    EXPECT_EQ(layout.groupButton(PageRow::Color, 1), CGRectMake(0, 250, 158, 50));
    EXPECT_EQ(layout.groupButton(PageRow::Color, 2), CGRectMake(162, 250, 158, 50));
    EXPECT_EQ(layout.groupButton(PageRow::Color, 3), CGRectMake(0, 250, 320, 50));
    EXPECT_EQ(layout.previewTitle(), CGRectMake(60, 15, 260, 20));
    EXPECT_EQ(layout.scrollContentSize(), CGSizeMake(320, 588));
}

TEST_F(BannerPageTest, AnEmptyStoreGivesAnEmptyPage) {
    for (const PageProfile* p : {&bannerProfile(), &lockscreenProfile()}) {
        PageInitialState s = PageInitialState::read(store_, *p);
        EXPECT_EQ(s.picture, GroupState::Empty);
        EXPECT_EQ(s.color, GroupState::Empty);
        EXPECT_EQ(s.textColor, GroupState::Empty);
        EXPECT_FALSE(s.unicornOn);
        EXPECT_FALSE(s.autoColorOn);
        EXPECT_EQ(s.tintAlpha, 1.0f);
        EXPECT_EQ(s.alphaTitle, "Color Alpha: 1.0");
        EXPECT_TRUE(s.steps.empty());
        EXPECT_EQ(resetBlurTint(store_, *p), (BlurTint{Source::Clear, std::nullopt}));
        EXPECT_EQ(resetBannerTextColor(store_, *p), (PreviewTextColor{true, std::nullopt}));
    }
}

TEST_F(BannerPageTest, InitialStateFollowsTheRowsInOrder) {
    using I = InitialStep;
    put(store::kBannerImage, "not a png");
    put(store::kBannerColour, "1abc9c");
    put(store::kBannerTextColour, "ff0000");
    put(store::kUnicornEffect, "");
    put(store::kBannerAutoColor, "Auto Color");
    put(store::kBannerColourAlpha, " 0.50");
    PageInitialState s = PageInitialState::read(store_, bannerProfile());
    EXPECT_EQ(s.steps, (std::vector<I>{I::ResetBlur, I::UnicornSwitchOn, I::StartTimer, I::ResetBlur, I::ResetBannerText,
                                       I::AutoColorSwitchOn, I::ResetBlur}));
    EXPECT_EQ(s.picture, GroupState::Saved);
    EXPECT_EQ(s.color, GroupState::Saved);
    EXPECT_EQ(s.textColor, GroupState::Saved);
    EXPECT_TRUE(s.unicornOn);
    EXPECT_TRUE(s.autoColorOn);
    EXPECT_EQ(s.tintAlpha, 0.5f);
    EXPECT_EQ(s.alphaTitle, "Color Alpha:  0.50"); // the text as stored, blank and zero included
    // The lock-screen page reads only its own files.
    PageInitialState lock = PageInitialState::read(store_, lockscreenProfile());
    EXPECT_EQ(lock.color, GroupState::Empty);
    EXPECT_TRUE(lock.steps.empty());
    EXPECT_EQ(resetBlurTint(store_, lockscreenProfile()).source, Source::Clear);
}

TEST_F(BannerPageTest, ResetBlurTakesTheFirstRuleThatApplies) {
    const PageProfile& p = bannerProfile();
    put(store::kBannerAutoColor, "");
    EXPECT_EQ(resetBlurTint(store_, p).source, Source::AutoColor);
    put(store::kBannerColour, "FFF000");
    EXPECT_EQ(resetBlurTint(store_, p), (BlurTint{Source::Color, store::Rgb8{255, 240, 0}})); // colour beats auto
    put(store::kBannerColour, "fff000\n");
    EXPECT_EQ(resetBlurTint(store_, p), (BlurTint{Source::Color, std::nullopt})); // selected, but no colour
    put(store::kBannerImage, "");
    EXPECT_EQ(resetBlurTint(store_, p).source, Source::Picture); // the picture beats both
    fs::remove(host(store::kBannerImage));
    put(store::kBannerColour, "000000");
    EXPECT_EQ(resetBlurTint(store_, p), (BlurTint{Source::Color, store::Rgb8{0, 0, 0}}));
    put(store::kUnicornEffect, ""); // not part of the rule
    EXPECT_EQ(resetBlurTint(store_, p).source, Source::Color);
}

TEST_F(BannerPageTest, PreviewTextAndAlphaFromTheStore) {
    const PageProfile& p = lockscreenProfile();
    put(store::kLockScreenTextColour, "00ff7F");
    EXPECT_EQ(resetBannerTextColor(store_, p), (PreviewTextColor{false, store::Rgb8{0, 255, 127}}));
    put(store::kLockScreenTextColour, "white");
    EXPECT_EQ(resetBannerTextColor(store_, p), (PreviewTextColor{false, std::nullopt})); // the label's default
    put(store::kLockScreenTextColour, "\xff\xfe"); // present, unreadable: the app's default fff000
    EXPECT_EQ(resetBannerTextColor(store_, p), (PreviewTextColor{false, store::Rgb8{255, 240, 0}}));
    const struct {
        const char* text;
        float alpha;
    } alphas[] = {{"0.6", 0.6f}, {"letters", 0}, {"1.5", 1.5f}, {"  .25xyz", 0.25f}};
    for (const auto& a : alphas) {
        put(store::kLockScreenColourAlpha, a.text);
        EXPECT_EQ(previewTintAlpha(store_, p), a.alpha) << a.text;
    }
}

TEST(ButtonGroup, TransitionsOfEachGroup) {
    const GroupAlphas empty{1, 0, 0, 0}, pending{0, 1, 1, 0}, saved{0, 0, 0, 1};
    EXPECT_EQ(groupAlphas(GroupState::Empty), empty);
    EXPECT_EQ(groupAlphas(GroupState::Pending), pending);
    EXPECT_EQ(groupAlphas(GroupState::Saved), saved);
    for (GroupKind kind : {GroupKind::Picture, GroupKind::BackgroundColor, GroupKind::TextColor}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ButtonGroup g(kind, GroupState::Empty);
        GroupOutcome o = g.valueArrived();
        EXPECT_EQ(o, (GroupOutcome{PageAlert::None, pending, kind != GroupKind::Picture, false})); // a picture switches at once
        EXPECT_EQ(g.saved(false), (GroupOutcome{PageAlert::ErrorSaving, pending, false, false}));
        EXPECT_EQ(g.state(), GroupState::Pending);
        EXPECT_EQ(g.cancelled(), (GroupOutcome{PageAlert::None, empty, true, true}));
        EXPECT_EQ(g.state(), GroupState::Empty);
        g.valueArrived();
        EXPECT_EQ(g.saved(true), (GroupOutcome{PageAlert::Saved, saved, true, false})); // the pending value stays
        EXPECT_EQ(g.deleted(false), (GroupOutcome{PageAlert::ErrorDeleting, saved, false, false}));
        EXPECT_EQ(g.state(), GroupState::Saved);
        EXPECT_EQ(g.deleted(true), (GroupOutcome{PageAlert::None, empty, true, true}));
        EXPECT_EQ(g.state(), GroupState::Empty);
    }
    EXPECT_EQ(groupAction(0), GroupAction::Choose);
    EXPECT_EQ(groupAction(3), GroupAction::Delete);
    EXPECT_EQ(groupAction(4), GroupAction::None);
    EXPECT_EQ(groupAction(-1), GroupAction::None);
}

TEST(ButtonGroup, SpecsNameTheirFilesKeysAndSegues) {
    const PageProfile& l = lockscreenProfile();
    GroupSetup picture = groupSetup(GroupKind::Picture, l);
    EXPECT_STREQ(picture.file, store::kLockScreenImage);
    EXPECT_STREQ(picture.chooseTitle, "PHOTO_LIBRARY");
    EXPECT_TRUE(picture.chooseTitleIsKey);
    EXPECT_EQ(picture.segue, nullptr);
    GroupSetup color = groupSetup(GroupKind::BackgroundColor, l);
    EXPECT_STREQ(color.chooseTitle, "Lockscreen Color");
    EXPECT_STREQ(color.segue, "colorPicker");
    EXPECT_STREQ(color.savedKey, "COLOR_SAVED");
    EXPECT_FALSE(color.resetsText);
    GroupSetup text = groupSetup(GroupKind::TextColor, l);
    EXPECT_STREQ(text.file, store::kLockScreenTextColour);
    EXPECT_STREQ(text.segue, "textColorPicker");
    EXPECT_STREQ(text.deleteKey, "DELETE_TEXT_COLOR");
    EXPECT_TRUE(text.resetsText);
}

TEST_F(BannerPageTest, GroupSaveAndDeleteFailuresKeepTheGroupWhereItWas) {
    const PageProfile& p = bannerProfile();
    ButtonGroup g(GroupKind::BackgroundColor, GroupState::Empty);
    g.valueArrived();
    EXPECT_EQ(g.saved(store_.writeText(p.color, "1abc9c")).alert, PageAlert::Saved);
    EXPECT_EQ(contents(p.color), "1abc9c");
    fs::remove(host(p.color)); // deleted behind the page's back
    EXPECT_EQ(g.deleted(store_.remove(p.color)).alert, PageAlert::ErrorDeleting);
    EXPECT_EQ(g.state(), GroupState::Saved);
    removeFolder();
    ButtonGroup text(GroupKind::TextColor, GroupState::Empty);
    text.valueArrived();
    EXPECT_EQ(text.saved(store_.writeText(p.textColor, "ffffff")).alert, PageAlert::ErrorSaving);
    EXPECT_EQ(text.state(), GroupState::Pending);
    EXPECT_FALSE(present(p.textColor));
}

TEST_F(BannerPageTest, SwitchesWriteTheirMarkersAndUndoFailures) {
    for (const PageProfile* p : {&bannerProfile(), &lockscreenProfile()}) {
        PageModel page;
        page.flip(store_, *p, kUnicornSwitchTag, true);
        EXPECT_EQ(contents(p->unicorn), "Unicorn");
        EXPECT_TRUE(page.timer);
        page.flip(store_, *p, kUnicornSwitchTag, false);
        EXPECT_FALSE(present(p->unicorn));
        EXPECT_FALSE(page.timer);
        EXPECT_EQ(page.resets, 1); // stopTimer, resetBlur, then the delete

        page.flip(store_, *p, kAutoColorSwitchTag, true);
        EXPECT_EQ(contents(p->autoColor), "Auto Color");
        EXPECT_EQ(page.resets, 2);
        page.flip(store_, *p, kAutoColorSwitchTag, false);
        EXPECT_FALSE(present(p->autoColor));
        EXPECT_EQ(page.resets, 3);
        EXPECT_TRUE(page.alerts.empty());
    }
    // Each page touched only its own markers.
    EXPECT_FALSE(pageSwitchPlan(bannerProfile(), 2, true));
}

TEST_F(BannerPageTest, AFailedSwitchPutsTheSwitchAndTheTimerBack) {
    const PageProfile& p = bannerProfile();
    // Turning off a switch whose file is gone is a failed delete.
    PageModel page;
    page.timer = true;
    page.flip(store_, p, kUnicornSwitchTag, false);
    EXPECT_EQ(page.alerts, std::vector<PageStep>{PageStep::AlertErrorDeleting});
    EXPECT_TRUE(page.switchOn);
    EXPECT_TRUE(page.timer);
    EXPECT_EQ(page.timerStartsWhileRunning, 0);
    PageModel autoColor;
    autoColor.flip(store_, p, kAutoColorSwitchTag, false);
    EXPECT_TRUE(autoColor.switchOn);
    EXPECT_EQ(autoColor.resets, 1);

    removeFolder();
    PageModel unicorn;
    unicorn.flip(store_, p, kUnicornSwitchTag, true);
    EXPECT_EQ(unicorn.alerts, std::vector<PageStep>{PageStep::AlertErrorSaving});
    EXPECT_FALSE(unicorn.timer); // stopped within the action: it never ticks
    EXPECT_FALSE(unicorn.switchOn);
    EXPECT_EQ(unicorn.resets, 1);
    EXPECT_FALSE(present(p.unicorn));
    EXPECT_EQ(*pageSwitchPlan(p, kUnicornSwitchTag, true),
              (SwitchPlan{{PageStep::StartTimer},
                          {FileOperation::Kind::Write, p.unicorn, "Unicorn"},
                          {},
                          {PageStep::AlertErrorSaving, PageStep::StopTimer, PageStep::ResetBlur, PageStep::SwitchOff}}));
    PageModel autoOn;
    autoOn.flip(store_, p, kAutoColorSwitchTag, true);
    EXPECT_FALSE(autoOn.switchOn);
    EXPECT_EQ(autoOn.resets, 1);
}
