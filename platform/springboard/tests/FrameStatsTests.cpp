// The screen's frame figures: a smoothed frame time, and a banner's latency measured at
// the first frame that shows it.
#include "platform/springboard/FrameStats.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStats, FrameTimesAreCountedAndSmoothedFromTheFirst) {
    FrameStats s;
    EXPECT_EQ(s.frames(), 0u);
    s.noteFrame(0.010);
    EXPECT_DOUBLE_EQ(s.recentRender(), 0.010);
    s.noteFrame(0.020);
    EXPECT_EQ(s.frames(), 2u);
    EXPECT_DOUBLE_EQ(s.recentRender(), 0.010 * 0.9 + 0.020 * 0.1);
    EXPECT_DOUBLE_EQ(s.lastRender(), 0.020);
}

TEST(FrameStats, ABannersLatencyEndsAtTheFirstFrameThatShowsIt) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(10);
    FrameStats s;
    EXPECT_EQ(s.bannerLatency(), -1);
    // Above the screen as it begins to slide in.
    auto banner = UIView::create<UIView>(CGRectMake(0, -100, 320, 100));
    s.notePosted(loop->now());
    s.watchBanner(banner.get());
    loop->advance(0.25);
    s.noteFrame(0.001);
    EXPECT_EQ(s.bannerLatency(), -1) << "no frame showed it yet";
    banner->setFrame(CGRectMake(0, -60, 320, 100));
    loop->advance(0.25);
    s.noteFrame(0.001);
    EXPECT_DOUBLE_EQ(s.bannerLatency(), 0.5);
    // Measured once: later frames leave it.
    loop->advance(1);
    s.noteFrame(0.001);
    EXPECT_DOUBLE_EQ(s.bannerLatency(), 0.5);
    // The next banner starts again; one that goes before it shows is never measured.
    auto next = UIView::create<UIView>(CGRectMake(0, -100, 320, 100));
    s.watchBanner(next.get());
    EXPECT_EQ(s.bannerLatency(), -1);
    next = nullptr;
    s.noteFrame(0.001);
    EXPECT_EQ(s.bannerLatency(), -1);
    loop->useRealClock();
}

} // namespace
