// The screen's layers: the lock screen and Notification Centre come and go with the
// hooks the other parts follow, and the list on top is the one that scrolls.
#include "platform/springboard/tests/ScreenFixture.h"

#include "platform/springboard/LockScreenView.h"
#include "platform/springboard/NotificationCenterView.h"

#include <string>
#include <vector>

namespace {

class ScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen_->setOnLock(
            [this] { events_.push_back(std::string("lock nc=") + (screen_->notificationCenterOpen() ? "1" : "0")); });
        screen_->setOnCoverChanged([this] {
            events_.push_back(std::string("cover locked=") + (screen_->locked() ? "1" : "0") +
                              " nc=" + (screen_->notificationCenterOpen() ? "1" : "0"));
        });
    }
    std::vector<std::string> events_;
};

TEST_F(ScreenTest, LockingClosesNotificationCenterAfterTheLockHookAndEachChangeIsToldOnce) {
    screen_->setNotificationCenterOpen(true);
    screen_->setNotificationCenterOpen(true);
    settle();
    EXPECT_FALSE(screen_->notificationCenter()->isHidden());
    screen_->setLocked(true);
    screen_->setLocked(true);
    settle();
    EXPECT_EQ(events_,
              (std::vector<std::string>{"cover locked=0 nc=1", "lock nc=1", "cover locked=1 nc=0", "cover locked=1 nc=0"}));
    EXPECT_TRUE(screen_->locked());
    EXPECT_FALSE(screen_->notificationCenterOpen());
    EXPECT_TRUE(screen_->notificationCenter()->isHidden());
    EXPECT_FALSE(screen_->lock()->isHidden());

    events_.clear();
    screen_->setLocked(false);
    EXPECT_EQ(events_, std::vector<std::string>{"cover locked=0 nc=0"}) << "unlocking runs no lock hook";
    EXPECT_TRUE(screen_->lock()->isHidden());
}

TEST_F(ScreenTest, OnlyTheListOnTopScrolls) {
    EXPECT_FALSE(screen_->scrollBy(50)) << "the home screen has no list";
    screen_->setLocked(true);
    EXPECT_TRUE(screen_->scrollBy(50));
    screen_->setNotificationCenterOpen(true);
    EXPECT_TRUE(screen_->scrollBy(-50));
}

} // namespace
