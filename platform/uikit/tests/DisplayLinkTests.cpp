#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/DisplayLink.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kInterval = 1.0 / 60;

// A display link on the manual clock that records when it drew.
class DisplayLinks : public ::testing::Test {
protected:
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(50);
        link = std::make_unique<uikit::DisplayLink>(
            [this] {
                if (refuse > 0) {
                    --refuse;
                    return false;
                }
                drawn.push_back(loop->now());
                return true;
            },
            kInterval);
        loop->advance(0); // the first frame, of everything made so far
        drawn.clear();
    }
    void TearDown() override {
        link.reset();
        loop->advance(10);
        loop->useRealClock();
    }
    NSRunLoop* loop = nullptr;
    std::unique_ptr<uikit::DisplayLink> link;
    std::vector<double> drawn;
    int refuse = 0; // frames the drawing refuses before it draws again
};

} // namespace

// At rest nothing draws and nothing is left that would wake the loop; a change draws at
// the next pass, at once when the last frame is an interval old; changes soon after a
// frame are drawn together when the interval (half of it after a rest) ends.
TEST_F(DisplayLinks, DrawsOnlyWhatChangedAndLeavesNoTimerAtRest) {
    loop->advance(5);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(loop->timerCount(), 0u);
    EXPECT_FALSE(link->frameDue());

    auto v = makeView<UIView>(CGRectMake(0, 0, 10, 10));
    double changedAt = loop->now();
    v->setBackgroundColor(UIColor::redColor());
    loop->advance(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(drawn[0], changedAt);

    // Two changes straight after that frame, which ended a rest: one frame for both, half
    // an interval later; a change straight after that one waits a whole interval.
    v->setAlpha(0.5);
    v->setBackgroundColor(UIColor::blueColor());
    loop->advance(0);
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(link->frameDue());
    loop->advance(kInterval);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn[1] - drawn[0], kInterval / 2, 1e-6);
    v->setAlpha(0.7);
    loop->advance(0);
    loop->advance(kInterval);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NEAR(drawn[2] - drawn[1], kInterval, 1e-6);
    loop->advance(2);
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(loop->timerCount(), 0u);
}

// An animation is drawn once an interval while it runs and not after its end.
TEST_F(DisplayLinks, AnimationsDrawEveryIntervalUntilTheyEnd) {
    auto v = makeView<UIView>(CGRectMake(0, 0, 10, 10));
    loop->advance(1);
    drawn.clear();
    UIView::animateWithDuration(0.5, [&] { v->setFrame(CGRectMake(100, 0, 10, 10)); });
    loop->advance(0); // the pass after the change, which draws its first frame
    loop->advance(1);
    // 0.5 s at 60 frames a second, give or take the frames at either end.
    EXPECT_GE(drawn.size(), 30u);
    EXPECT_LE(drawn.size(), 32u);
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_GE(drawn[i] - drawn[i - 1], kInterval - 1e-6);
    EXPECT_LE(drawn.back() - drawn.front(), 0.5 + kInterval + 1e-6);
    EXPECT_EQ(loop->timerCount(), 0u);
}

// A frame that cannot be drawn (no buffer free) is drawn at a later pass, and counts only then.
TEST_F(DisplayLinks, AFrameRefusedIsDrawnAtALaterPass) {
    auto v = makeView<UIView>(CGRectMake(0, 0, 10, 10));
    loop->advance(0);
    loop->advance(1); // the last frame is older than an interval
    drawn.clear();
    uint64_t before = link->frames();
    refuse = 1;
    v->setAlpha(0.3);
    loop->advance(0);
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(link->frameDue());
    loop->post([] {}); // what a released buffer's message does: another pass
    loop->advance(0);
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(link->frames(), before + 1);
    EXPECT_FALSE(link->frameDue());
}

// The window's pixels a point: what was asked for, else 2 where the display's usable area
// holds 640 x 1136 and 1 where it does not or is unknown.
TEST(WindowScale, AskedForOrTheLargestTheDisplayHolds) {
    struct Case {
        double requested;
        int width, height;
        double scale;
    };
    const Case cases[] = {
        {1, 3840, 2160, 1}, {2, 800, 600, 2},   // asked for: kept, fits or not
        {0, 1920, 1200, 2}, {0, 640, 1136, 2},  // large enough, also exactly
        {0, 1920, 1080, 1}, {0, 639, 1400, 1},  // too short, too narrow
        {0, 0, 0, 1},       {3, 1920, 1200, 2}, // unknown display; an odd request is the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIWindow::chooseWindowScale(c.requested, CGSizeMake(320, 568), c.width, c.height), c.scale)
            << c.requested << " on " << c.width << "x" << c.height;
}
