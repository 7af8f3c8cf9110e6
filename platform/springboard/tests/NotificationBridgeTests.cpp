// Desktop notifications as bulletins, without a bus: a program gets an app entry with
// its first notification and loses it with its last; a replacement keeps its id.
#include "platform/springboard/tests/ScreenFixture.h"

#include "platform/springboard/BBBulletin.h"
#include "platform/springboard/BulletinFeeds.h"
#include "platform/springboard/NotificationBridge.h"
#include "platform/springboard/NotificationServer.h"
#include "platform/springboard/SBBulletinListItem.h"

#include "platform/foundation/NSString.h"

namespace {

class NotificationBridgeTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        feeds_ = std::make_unique<BulletinFeeds>(*screen_, apps_);
        feeds_->build([](SBBannerContextView*) {}, false);
        feeds_->restore();
        bridge_ = std::make_unique<NotificationBridge>(*screen_, *feeds_, apps_);
        feeds_->setOnClear([this](const std::string& id) { bridge_->willClear(id); },
                           [this](const std::string& id) { bridge_->didClear(id); });
    }
    void TearDown() override {
        bridge_.reset();
        feeds_.reset();
        ScreenFixture::TearDown();
    }
    static DesktopNotification note(const std::string& app, const std::string& title, uint32_t replaces = 0) {
        DesktopNotification n;
        n.appName = app;
        n.title = title;
        n.message = "body";
        n.replacesID = replaces;
        return n;
    }
    std::string title(long id) const {
        SBBulletinListItem* item = feeds_->listed(id);
        return item ? item->bulletin()->title()->str() : "(not listed)";
    }
    std::unique_ptr<BulletinFeeds> feeds_;
    std::unique_ptr<NotificationBridge> bridge_;
};

TEST_F(NotificationBridgeTest, AProgramsEntryLastsWhileItHasNotificationsListed) {
    EXPECT_EQ(bridge_->server(), nullptr);
    uint32_t first = bridge_->post(note("backup-tool", "Started"));
    uint32_t second = bridge_->post(note("backup-tool", "Done"));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    ASSERT_NE(apps_.find("backup-tool"), nullptr);
    EXPECT_EQ(apps_.find("backup-tool")->name, "backup-tool");
    EXPECT_TRUE(bridge_->remove(first));
    EXPECT_NE(apps_.find("backup-tool"), nullptr) << "one notification is still listed";
    EXPECT_FALSE(bridge_->remove(first));
    EXPECT_TRUE(bridge_->remove(second));
    EXPECT_EQ(apps_.find("backup-tool"), nullptr);
    EXPECT_EQ(feeds_->count(), 0u);
}

TEST_F(NotificationBridgeTest, AReplacementChangesTheListedTextsUnderTheSameId) {
    uint32_t id = bridge_->post(note("backup-tool", "Copying"));
    EXPECT_EQ(bridge_->post(note("backup-tool", "Copying 50%", id)), id);
    EXPECT_EQ(title(id), "Copying 50%");
    EXPECT_EQ(feeds_->count(), 1u);
    // Its bulletin gone, the id replaces nothing: a new bulletin comes.
    ASSERT_TRUE(bridge_->remove(id));
    uint32_t next = bridge_->post(note("backup-tool", "Again", id));
    EXPECT_NE(next, id);
    EXPECT_EQ(title(next), "Again");
}

TEST_F(NotificationBridgeTest, ClearingTakesTheProgramsEntriesWithTheirRows) {
    bridge_->post(note("backup-tool", "a"));
    bridge_->post(note("mail-sync", "b"));
    feeds_->clearApp("backup-tool");
    EXPECT_EQ(apps_.find("backup-tool"), nullptr);
    EXPECT_NE(apps_.find("mail-sync"), nullptr);
    feeds_->clearAll();
    EXPECT_EQ(apps_.find("mail-sync"), nullptr);
}

} // namespace
