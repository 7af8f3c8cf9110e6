#include "store/StyleDecisions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace store;

namespace {

// A store whose files are a set of names; it records every presence test.
class FakeStore : public PreferenceStore {
public:
    explicit FakeStore(std::set<std::string> names) : names_(std::move(names)) {}
    // Looks at the file name without its folder, so the tables can hold short names; the question
    // is logged whether or not the file is there.
    bool isPresent(std::string_view path) const override {
        std::string name(fileName(path));
        asked.push_back(name);
        return names_.count(name) > 0;
    }
    mutable std::vector<std::string> asked;

private:
    std::set<std::string> names_;
};

using Names = std::set<std::string>;
using Asked = std::vector<std::string>;

} // namespace

TEST(BannerDecisions, FirstPresentFileWinsAndLaterFilesAreNotTested) {
    using Tint = BannerAppearPlan::Tint;
    struct Case {
        Names present;
        BannerStyle style;
        Asked asked;
        BannerAppearPlan appear;
    };
    const Case cases[] = {
        {{}, BannerStyle::None, {"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt", "BannerAutoColor.txt"}, {}},
        {{"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt", "BannerAutoColor.txt"},
         BannerStyle::Unicorn,
         {"UnicornEffect.txt"},
         {true, true, Tint::None}},
        {{"BannerImage.png", "BannerColour.txt"},
         BannerStyle::Picture,
         {"UnicornEffect.txt", "BannerImage.png"},
         {false, true, Tint::Picture}},
        {{"BannerColour.txt", "BannerAutoColor.txt"},
         BannerStyle::Color,
         {"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt"},
         {false, true, Tint::Color}},
        {{"BannerAutoColor.txt"},
         BannerStyle::AutoColor,
         {"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt", "BannerAutoColor.txt"},
         {}},
        // Files of other settings and surfaces select nothing here.
        {{"BannerTextColour.txt", "BannerColourAlpha.txt", "LockScreenUnicornEffect.txt", "NotificationAutoColor.txt"},
         BannerStyle::None,
         {"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt", "BannerAutoColor.txt"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.present));
        FakeStore s(c.present);
        EXPECT_EQ(bannerStyle(s), c.style);
        EXPECT_EQ(s.asked, c.asked);
        EXPECT_LE(s.asked.size(), 4u);
        EXPECT_EQ(bannerAppearPlan(s), c.appear);
        EXPECT_EQ(laysOutStockBackdrop(s), c.style == BannerStyle::None);
        EXPECT_EQ(addsIconBackdrop(s), c.style == BannerStyle::AutoColor);
        EXPECT_EQ(stopsUnicornTimer(s), c.style == BannerStyle::Unicorn);
    }
}

TEST(BannerDecisions, DismissTestsOnlyTheUnicornFile) {
    FakeStore s({"BannerColour.txt"});
    EXPECT_FALSE(stopsUnicornTimer(s));
    // Working out the full style would have asked about three files here, stopping at
    // BannerColour.txt.
    EXPECT_EQ(s.asked, Asked{"UnicornEffect.txt"});
}

TEST(LockScreenDecisions, FirstPresentFileGivesTheCellsTint) {
    using Tint = LockScreenCellPlan::Tint;
    struct Case {
        Names present;
        LockScreenStyle style;
        LockScreenCellPlan plan;
        size_t tests;
    };
    const Case cases[] = {
        {{}, LockScreenStyle::None, {}, 4},
        {{"LockScreenUnicornEffect.txt", "LockScreenImage.png"}, LockScreenStyle::Unicorn, {true, Tint::Random}, 1},
        {{"LockScreenImage.png", "LockScreenColour.txt"}, LockScreenStyle::Picture, {true, Tint::Picture}, 2},
        {{"LockScreenColour.txt", "LockScreenAutoColor.txt"}, LockScreenStyle::Color, {true, Tint::Color}, 3},
        {{"LockScreenAutoColor.txt"}, LockScreenStyle::AutoColor, {true, Tint::Icon}, 4},
        // The banner's files do not style the lock screen.
        {{"UnicornEffect.txt", "BannerImage.png", "BannerColour.txt", "BannerAutoColor.txt"}, LockScreenStyle::None, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.present));
        FakeStore s(c.present);
        EXPECT_EQ(lockScreenStyle(s), c.style);
        EXPECT_EQ(s.asked.size(), c.tests);
        EXPECT_EQ(lockScreenCellPlan(s), c.plan);
    }
}

TEST(NotificationCenterDecisions, BackgroundNeedsAColorOptionAndTodayViewOrClearButton) {
    struct Case {
        Names present;
        bool clearButton;
        bool removesStock;
        bool random;
        HeaderBackgroundPlan plan;
    };
    const std::string U = "NotificationUnicornEffect.txt", A = "NotificationAutoColor.txt", G = "NotificationGlow.txt",
                      T = "NotificationTodayView.txt";
    const Case cases[] = {
        {{}, true, false, false, {}},
        {{G}, true, false, false, {}},
        {{G, T}, true, false, false, {}},
        {{A}, false, true, false, {}},
        {{A}, true, true, false, {true, false}},
        {{A, T}, false, true, false, {true, false}},
        {{A, T}, true, true, false, {true, false}},
        {{U}, true, true, true, {true, false}},
        {{U}, false, true, true, {}},
        {{U, A, G}, true, true, true, {true, true}},
        {{A, G, T}, false, true, false, {true, true}},
        {{T}, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.present) + (c.clearButton ? " clear" : " no clear"));
        FakeStore s(c.present);
        EXPECT_EQ(removesStockBackdrop(s), c.removesStock);
        EXPECT_LE(s.asked.size(), 2u);
        EXPECT_EQ(headerColorIsRandom(s), c.random);
        s.asked.clear();
        EXPECT_EQ(headerBackgroundPlan(s, c.clearButton), c.plan);
        EXPECT_LE(s.asked.size(), 4u);
        EXPECT_EQ(buildsHeaderBackground(s, c.clearButton), c.plan.build);
        // The glow alone decides nothing about building.
        EXPECT_EQ(headerGlows(s), c.present.count(G) > 0);
    }
}
