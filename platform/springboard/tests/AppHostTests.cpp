// The app host: who owns a touch on the front app's frame, and what the app commands
// answer while no app is in front.
#include "platform/springboard/tests/ScreenFixture.h"

#include "platform/springboard/AppHost.h"

#include <string>

namespace {

using Owner = AppHost::TouchOwner;

TEST(AppHostTouchOwner, ATouchBelongsToWhereItBegins) {
    struct Case {
        bool appInFront;
        CGPoint begin;
        Owner owner;
    };
    const double bottom = Screen::kHeight - AppHost::kBottomEdge;
    const Case cases[] = {
        {false, {160, 300}, Owner::None},
        {false, {160, 5}, Owner::None},
        {true, {160, 0}, Owner::System},
        {true, {160, Screen::kStatusBarHeight - 0.5}, Owner::System},
        {true, {160, Screen::kStatusBarHeight}, Owner::App},
        {true, {160, 300}, Owner::App},
        {true, {160, bottom - 0.5}, Owner::App},
        {true, {160, bottom}, Owner::BottomEdge},
        {true, {5, Screen::kHeight - 1}, Owner::BottomEdge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppHost::touchOwner(c.appInFront, c.begin), c.owner) << c.appInFront << " at y " << c.begin.y;
}

class AppHostTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        host_ = std::make_unique<AppHost>(*screen_, apps_);
        host_->build();
    }
    void TearDown() override {
        host_->terminateAll();
        host_.reset();
        ScreenFixture::TearDown();
    }
    std::unique_ptr<AppHost> host_;
};

TEST_F(AppHostTest, WithNoAppInFrontTheAppCommandsSaySoAndNothingIsAskedLater) {
    EXPECT_EQ(host_->launch("com.example.none"), "error no%20app%20com.example.none%20is%20installed");
    EXPECT_EQ(host_->frontApp(), "");
    EXPECT_EQ(host_->typeText("hello"), "error no%20app%20is%20in%20front");
    EXPECT_EQ(host_->pressKey("home"), "ok");
    EXPECT_FALSE(host_->onKey("L")) << "L locks: SpringBoard's key";
    EXPECT_TRUE(host_->onKey("H"));
    sbcontrol::Request ui;
    ui.command = sbcontrol::Command::Ui;
    EXPECT_FALSE(host_->answerLater(ui, [](const std::string&) { FAIL() << "answered"; }));
    EXPECT_EQ(host_->inspect().rfind("ok ", 0), 0u);
    AppFigures f = host_->figures();
    EXPECT_EQ(f.front, "");
    EXPECT_EQ(f.apps, 0u);
    EXPECT_EQ(f.launchLatency, -1);
}

} // namespace
