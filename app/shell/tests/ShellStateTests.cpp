#include "app/shell/ShellLayout.h"
#include "app/shell/ShellState.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

constexpr double W = 320;

class ShellStateTest : public testing::Test {
protected:
    // Before start() even the Main page stands at W, so without this call the page checks would
    // find nothing on screen.
    ShellStateTest() : shell_(W, "Welcome") { shell_.start(); }
    // Opens the menu, then taps a row once, as a person would.
    MenuTap choose(long tag) {
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void;
        // after a failure here the row is still tapped.
        EXPECT_EQ(shell_.settingsClicked(kMenuButtonTag, 1).kind, MenuTap::Kind::MenuToggle);
        return shell_.settingsClicked(tag, 1);
    }
    // One page stands at 0 and the rest at W; the row's title in the message names the page that
    // is out of place.
    void expectPagesAt(Page onScreen) {
        for (const MenuRow& row : kMenuRows) EXPECT_EQ(shell_.pageX(row.page), row.page == onScreen ? 0 : W) << row.title;
    }
    ShellState shell_;
};

} // namespace

TEST_F(ShellStateTest, StartsClosedOnTheWelcomePage) {
    EXPECT_FALSE(shell_.buttonSelected());
    EXPECT_FALSE(shell_.menuOpen());
    EXPECT_EQ(shell_.currentPage(), Page::Main);
    EXPECT_EQ(shell_.currentRowTag(), 1);
    EXPECT_EQ(shell_.title(), "Welcome");
    EXPECT_FALSE(shell_.respringShown());
    expectPagesAt(Page::Main);
    ShellState fresh(W, "Welcome");
    EXPECT_EQ(fresh.pageX(Page::Main), W); // before start every page waits off screen
    EXPECT_EQ(fresh.start(), (PageSwitch{Page::Main, std::nullopt}));
}

TEST_F(ShellStateTest, MenuButtonSlidesHalfAScreenEachWay) {
    MenuTap open = shell_.settingsClicked(kMenuButtonTag, 1);
    EXPECT_EQ(open.kind, MenuTap::Kind::MenuToggle);
    EXPECT_TRUE(open.buttonSelected);
    EXPECT_EQ(open.contentDx, W / 2);
    EXPECT_TRUE(shell_.menuOpen());
    EXPECT_EQ(shell_.contentX(), W / 2);
    expectPagesAt(Page::Main); // opening the menu moves no page

    MenuTap close = shell_.settingsClicked(kMenuButtonTag, 1);
    EXPECT_FALSE(close.buttonSelected);
    EXPECT_EQ(close.contentDx, -W / 2);
    EXPECT_EQ(shell_.contentX(), 0);
}

TEST_F(ShellStateTest, OnlySingleTapsOnKnownTagsCount) {
    // A double tap toggles once: its second touch has a tap count of 2.
    EXPECT_EQ(shell_.settingsClicked(kMenuButtonTag, 1).kind, MenuTap::Kind::MenuToggle);
    for (long count : {0L, 2L, 3L}) EXPECT_EQ(shell_.settingsClicked(kMenuButtonTag, count).kind, MenuTap::Kind::Ignored);
    EXPECT_TRUE(shell_.menuOpen());
    // Rows carry the tags 1 to 6, so 7 is the first tag past the end.
    for (long tag : {-1L, 7L, 100L}) EXPECT_EQ(shell_.settingsClicked(tag, 1).kind, MenuTap::Kind::Ignored);
    // A known row tag is ignored as well when the tap count is not 1.
    EXPECT_EQ(shell_.settingsClicked(2, 2).kind, MenuTap::Kind::Ignored);
    EXPECT_TRUE(shell_.menuOpen());
    EXPECT_EQ(shell_.currentPage(), Page::Main);
}

TEST_F(ShellStateTest, TappingTheMenuButtonMidSlideEndsAtZeroOrHalf) {
    // The frame already holds the end of the running slide, so however often the
    // button is tapped before a slide ends, the content view ends at 0 or W/2.
    for (int taps = 1; taps <= 7; ++taps) {
        shell_.settingsClicked(kMenuButtonTag, 1);
        // Moves add up from the model position: after three taps 160 - 160 + 160 = 160, after four
        // 0.
        EXPECT_EQ(shell_.contentX(), taps % 2 ? W / 2 : 0) << taps;
        EXPECT_EQ(shell_.buttonSelected(), taps % 2 == 1);
    }
}

TEST_F(ShellStateTest, ChoosingARowClosesTheMenuAndSwitchesPages) {
    MenuTap tap = choose(5);
    EXPECT_EQ(tap.kind, MenuTap::Kind::RowChosen);
    EXPECT_EQ(tap.previousRowTag, 1);
    EXPECT_EQ(tap.rowTag, 5);
    EXPECT_EQ(tap.title, "Alert Sound");
    EXPECT_FALSE(tap.buttonSelected);
    EXPECT_FALSE(tap.respringShown);
    EXPECT_EQ(tap.contentDx, -W / 2);
    EXPECT_EQ(tap.pageSwitch, (PageSwitch{Page::AlertSound, Page::Main}));
    EXPECT_EQ(shell_.contentX(), 0);
    EXPECT_EQ(shell_.currentPage(), Page::AlertSound);
    EXPECT_EQ(shell_.currentRowTag(), 5);
    expectPagesAt(Page::AlertSound);

    tap = choose(1);
    EXPECT_EQ(tap.previousRowTag, 5);
    EXPECT_EQ(tap.title, "Welcome"); // Main shows the key's text, not "Main"
    expectPagesAt(Page::Main);
}

TEST_F(ShellStateTest, TitlesAndTheRespringBarFollowTheRowChosenLast) {
    const struct {
        long tag;
        const char* title;
        bool respring;
    } rows[] = {
        {4, "Notification", true}, {4, "Notification", true}, {2, "Banner", false},      {4, "Notification", true},
        {3, "Lockscreen", false},  {6, "FAQ", false},         {4, "Notification", true}, {5, "Alert Sound", false},
        {4, "Notification", true}, {1, "Welcome", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        MenuTap tap = choose(r.tag);
        EXPECT_EQ(tap.title, r.title);
        EXPECT_EQ(tap.respringShown, r.respring);
        EXPECT_EQ(shell_.title(), r.title);
        EXPECT_EQ(shell_.respringShown(), r.respring);
        expectPagesAt(menuRowForTag(r.tag)->page);
        EXPECT_FALSE(shell_.menuOpen());
    }
}

TEST_F(ShellStateTest, ReTappingTheCurrentRowLeavesThePageInPlace) {
    choose(2);
    MenuTap again = choose(2);
    EXPECT_EQ(again.previousRowTag, 2); // unselected colour, then selected again
    EXPECT_EQ(again.rowTag, 2);
    EXPECT_EQ(again.title, "Banner");
    EXPECT_EQ(again.pageSwitch, (PageSwitch{Page::Banner, Page::Banner}));
    EXPECT_FALSE(shell_.menuOpen());
    expectPagesAt(Page::Banner); // the two moves cancel
}

TEST(ShellLayout, FramesForA320By568ScreenUnderA20PointStatusBar) {
    ShellLayout l(320, 568, 20);
    EXPECT_EQ(l.navBar, 70);
    EXPECT_EQ(l.navigationBar(), CGRectMake(0, 0, 320, 70));
    EXPECT_EQ(l.navBarHairline(), CGRectMake(0, 69, 320, 1));
    EXPECT_EQ(l.navBarTitle(), CGRectMake(0, 20, 320, 50));
    EXPECT_EQ(l.navButton(), CGRectMake(0, 20, 64, 44));
    EXPECT_EQ(l.respringBar(), CGRectMake(280, 20, 40, 50));
    // A page waits one screen width to the right and keeps the full height of 568 although it
    // begins at 70.
    EXPECT_EQ(l.page(), CGRectMake(320, 70, 320, 568));
    EXPECT_EQ(l.loadingTitle(), CGRectMake(0, 55, 320, 60));
    EXPECT_EQ(l.deviceName(), CGRectMake(20, 30, 140, 80));
    EXPECT_EQ(l.separator(0), CGRectMake(0, 100, 140, 2));
    EXPECT_EQ(l.separator(6), CGRectMake(0, 400, 140, 2));
    // Rows repeat every 50 points, 2 for the separator and 48 for the row, so row 5 begins at 102
    // + 5 * 50 = 352.
    EXPECT_EQ(l.menuRow(0), CGRectMake(0, 102, 160, 48));
    EXPECT_EQ(l.menuRow(5), CGRectMake(0, 352, 160, 48));
    // Each row lies between its two separators.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(l.menuRow(k).minY(), l.separator(k).maxY());
        EXPECT_EQ(l.menuRow(k).maxY(), l.separator(k + 1).minY());
    }
}
