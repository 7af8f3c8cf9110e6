// The bouncing-balls loader on the manual clock.
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/BouncingBallsLoader.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace objc;

namespace {
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(10);
    }
    void TearDown() override {
        loop->advance(5);
        loop->useRealClock();
    }
    NSRunLoop* loop = nullptr;
};
} // namespace

TEST_F(Loader, BallsBounceOverTheViewsCenterWithTheGivenSizesUntilRemoved) {
    auto root = UIView::create(CGRectMake(0, 0, 320, 568));
    auto other = UIView::create(CGRectMake(0, 0, 10, 10));
    root->addSubview(other);
    size_t timersBefore = loop->timerCount();

    auto loader = cast<BouncingBallsLoader>(send<Strong<Object>>(make<BouncingBallsLoader>(), sel("initWithView:"), root.get()));
    ASSERT_TRUE(loader);
    send(loader, sel("setJumpHeight:"), 50.0);
    send(loader, sel("setZoom:"), 20.0);
    send(loader, sel("setSeparation:"), 20.0);
    send(loader, sel("setText:"), NSString::string("Loading").get());
    EXPECT_EQ(loader->superviewPtr(), nullptr);
    send(loader, sel("show"));
    EXPECT_EQ(root->subviews().back().get(), static_cast<UIView*>(loader.get()));
    EXPECT_FALSE(send<bool>(loader, sel("isUserInteractionEnabled")));
    EXPECT_EQ(send<Strong<NSString>>(loader, sel("text"))->str(), "Loading");
    EXPECT_EQ(loader->label()->text()->str(), "Loading");

    // Centred in the view: the box holds the bounce, the row and the label.
    CGRect f = loader->frame();
    EXPECT_NEAR(f.origin.x + f.size.width / 2, 160, 1e-9);
    EXPECT_NEAR(f.origin.y + f.size.height / 2, 284, 1e-9);
    EXPECT_NEAR(f.size.height, 50 + 20 + BouncingBallsLoader::kLabelGap + BouncingBallsLoader::kLabelHeight, 1e-9);
    CGRect label = loader->label()->frame();
    EXPECT_NEAR(label.origin.y, 70 + BouncingBallsLoader::kLabelGap, 1e-9);

    // Over one period each ball reaches the full jump height once and comes back to the row;
    // neighbouring balls are zoom + separation apart and out of step.
    double highest[3] = {1e9, 1e9, 1e9}, lowest[3] = {-1e9, -1e9, -1e9};
    bool outOfStep = false;
    for (int step = 0; step < 120; ++step) {
        loop->advance(1.0 / 120);
        const auto& balls = loader->balls();
        ASSERT_EQ(balls.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            CGRect b = balls[i]->frame();
            EXPECT_DOUBLE_EQ(b.size.width, 20);
            EXPECT_DOUBLE_EQ(b.origin.x, balls[0]->frame().origin.x + i * 40);
            highest[i] = std::min(highest[i], b.origin.y);
            lowest[i] = std::max(lowest[i], b.origin.y);
        }
        if (balls[0]->frame().origin.y != balls[1]->frame().origin.y) outOfStep = true;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(highest[i], 0, 0.5) << i;
        EXPECT_NEAR(lowest[i], 50, 0.5) << i;
    }
    EXPECT_TRUE(outOfStep);
    EXPECT_EQ(loader->balls()[1]->layerPtr()->cornerRadius(), 10);
    EXPECT_NEAR(loader->alpha(), 1, 1e-12);

    // Remove fades it out, then it leaves the view and stops its timer.
    send(loader, sel("remove"));
    EXPECT_FALSE(loader->isShowing());
    loop->advance(BouncingBallsLoader::kFadeSeconds / 2);
    EXPECT_EQ(loader->superviewPtr(), static_cast<UIView*>(root.get()));
    loop->advance(BouncingBallsLoader::kFadeSeconds);
    EXPECT_EQ(loader->superviewPtr(), nullptr);
    EXPECT_EQ(loop->timerCount(), timersBefore);

    // Shown again right after a remove, the earlier fade-out does not take it away.
    loader->show();
    loader->remove();
    loader->show();
    loop->advance(1);
    EXPECT_EQ(loader->superviewPtr(), static_cast<UIView*>(root.get()));
    EXPECT_TRUE(loader->isShowing());
    loader->remove();
    loop->advance(1);
    EXPECT_EQ(loader->superviewPtr(), nullptr);
}
