// Bulletins through the feeds: a post is kept and listed, a restart brings it back,
// clearing and removing take rows away from the lists and the store alike.
#include "platform/springboard/tests/ScreenFixture.h"

#include "platform/springboard/BBBulletin.h"
#include "platform/springboard/BulletinFeeds.h"
#include "platform/springboard/NotificationCenterView.h"
#include "platform/springboard/SBBulletinListItem.h"

#include "platform/foundation/NSString.h"

#include <string>
#include <vector>

namespace {

using sbcontrol::Field;

class BulletinFeedsTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        feeds_ = makeFeeds(*screen_);
    }
    void TearDown() override {
        feeds_.reset();
        ScreenFixture::TearDown();
    }
    std::unique_ptr<BulletinFeeds> makeFeeds(Screen& screen) {
        auto feeds = std::make_unique<BulletinFeeds>(screen, apps_);
        feeds->build([](SBBannerContextView*) {}, false);
        feeds->restore();
        return feeds;
    }
    // The sections and titles listed, newest first.
    static std::vector<std::string> rows(const BulletinFeeds& feeds) {
        std::vector<std::string> out;
        for (const auto& item : feeds.items()) {
            auto section = item->bulletin()->section();
            auto title = item->bulletin()->title();
            out.push_back((section ? section->str() : "-") + " " + (title ? title->str() : "-"));
        }
        return out;
    }
    // The feeds of a SpringBoard started again on the same device.
    std::vector<std::string> afterRestart() {
        Screen again;
        again.build(apps_.apps(), nullptr);
        return rows(*makeFeeds(again));
    }

    std::unique_ptr<BulletinFeeds> feeds_;
};

TEST_F(BulletinFeedsTest, APostIsListedAndKeptAndIdsGoOnAfterARestart) {
    EXPECT_EQ(feeds_->post(Field{"com.example.mail"}, Field{"Anna"}, Field{"Lunch?"}), 1);
    EXPECT_EQ(feeds_->post(Field{"com.example.notes"}, Field{}, Field{}), 2);
    EXPECT_EQ(feeds_->count(), 2u);
    EXPECT_NE(feeds_->listed(1), nullptr);
    EXPECT_EQ(feeds_->listed(3), nullptr);
    EXPECT_EQ(rows(*feeds_), (std::vector<std::string>{"com.example.notes -", "com.example.mail Anna"}));
    EXPECT_EQ(afterRestart(), rows(*feeds_));

    Screen again;
    again.build(apps_.apps(), nullptr);
    auto restarted = makeFeeds(again);
    EXPECT_EQ(restarted->nextID(), 3);
}

TEST_F(BulletinFeedsTest, ClearingAnAppTellsItsHooksAroundTakingOnlyItsRows) {
    feeds_->post(Field{"com.example.mail"}, Field{"Anna"}, Field{"a"});
    feeds_->post(Field{"com.example.notes"}, Field{"Note"}, Field{"b"});
    feeds_->post(Field{"com.example.mail"}, Field{"Ben"}, Field{"c"});
    std::vector<std::string> told;
    feeds_->setOnClear([&](const std::string& id) { told.push_back("before " + id + " " + std::to_string(feeds_->count())); },
                       [&](const std::string& id) { told.push_back("after " + id + " " + std::to_string(feeds_->count())); });
    feeds_->clearApp("com.example.mail");
    EXPECT_EQ(told, (std::vector<std::string>{"before com.example.mail 3", "after com.example.mail 1"}));
    EXPECT_EQ(rows(*feeds_), std::vector<std::string>{"com.example.notes Note"});
    EXPECT_EQ(afterRestart(), rows(*feeds_));

    told.clear();
    feeds_->clearAll();
    EXPECT_EQ(told, (std::vector<std::string>{"before  1", "after  0"}));
    EXPECT_TRUE(afterRestart().empty());
}

TEST_F(BulletinFeedsTest, ARemovedBulletinLeavesListAndStoreAndNamesItsSection) {
    feeds_->post(Field{"com.example.mail"}, Field{"Anna"}, Field{"a"});
    feeds_->post(Field{"com.example.notes"}, Field{"Note"}, Field{"b"});
    std::string section;
    EXPECT_TRUE(feeds_->remove(1, &section));
    EXPECT_EQ(section, "com.example.mail");
    EXPECT_EQ(rows(*feeds_), std::vector<std::string>{"com.example.notes Note"});
    EXPECT_EQ(afterRestart(), rows(*feeds_));
    section.clear();
    EXPECT_FALSE(feeds_->remove(1, &section)) << "not listed any more";
    EXPECT_EQ(section, "");
}

TEST_F(BulletinFeedsTest, NewTextsShowInTheRowsAndSurviveARestart) {
    feeds_->post(Field{"com.example.mail"}, Field{"Anna"}, Field{"a"});
    screen_->setNotificationCenterOpen(true);
    feeds_->replaceTexts(*feeds_->listed(1), "Anna (2)", "b", false);
    EXPECT_EQ(rows(*feeds_), std::vector<std::string>{"com.example.mail Anna (2)"});
    EXPECT_EQ(afterRestart(), rows(*feeds_));
}

} // namespace
