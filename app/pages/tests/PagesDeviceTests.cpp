// The settings pages in the app on a booted device: devicectl boots a device whose
// SpringBoard loads ParlumePro and which has the Parlume app, the app is launched, and the
// pages are driven with taps and typing as a user drives them. The tests look at the
// preference files, screenshots of Notification Centre and the device's speech journal.
#include "platform/foundation/Device.h"
#include "platform/graphics/UIImage.h"
#include "platform/speech/Speech.h"
#include "store/PreferenceFiles.h"
#include "tests/support/BootedDevice.h"
#include "tests/support/SpokenJournal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kDevicectl = std::string(PARLUME_BUILD_DIR) + "/bin/devicectl";
const std::string kSpringBoard = std::string(PARLUME_BUILD_DIR) + "/bin/SpringBoard";
const std::string kBundle = PARLUME_APP_BUNDLE_DIR;
constexpr const char* kAppIdentifier = "org.parlume.Parlume";

using testsupport::Pixel;

class PagesOnDevice : public testsupport::BootedDeviceTest {
protected:
    void SetUp() override {
        if (!fs::exists(kDevicectl) || !fs::exists(kSpringBoard) || !fs::exists(kBundle + "/Parlume"))
            GTEST_SKIP() << "devicectl, SpringBoard and the Parlume bundle are not part of this build";
        makeRoot("/tmp/parlume-pages-device-XXXXXX");
        ASSERT_EQ(ctl({"boot"}), 0);
        ASSERT_NE(status().find("extensions=ParlumePro.dylib"), std::string::npos) << status();
        // Boot installs the app from the build.
        ASSERT_TRUE(fs::exists(root_ + "/Applications/Parlume.app/Parlume"));
    }
    void TearDown() override { removeDevice(); }

    // Polls the front app's views until ready holds for them.
    bool waitForUI(const std::function<bool(const json&)>& ready, double timeout = 20) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timeout) {
            json tree = ui();
            if (tree.is_object() && tree.value("front", "") == kAppIdentifier && ready(tree)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Launches the app, waits out its loading screen and brings the page of a menu row.
    void openPage(const std::string& row, const std::string& pageClass) {
        ok({"launch", kAppIdentifier});
        ASSERT_TRUE(waitForUI([](const json& t) {
            const json* button = find(t["views"], ofClass("FacebookMenuButton"));
            return button && (*button)["alpha"].get<double>() > 0.99;
        })) << "the app did not finish loading";
        ok({"wait-idle"});
        json tree = ui();
        tapNode(find(tree["views"], ofClass("FacebookMenuButton")));
        ok({"tap", "--text", row});
        ok({"wait-idle"});
        ASSERT_TRUE(waitForUI([&](const json& t) {
            const json* page = find(t["views"], ofClass(pageClass));
            return page && (*page)["frame"][0].get<double>() == 0;
        })) << pageClass
            << " did not come in";
    }
    // The switch in the same row as the label showing caption.
    static const json* switchBeside(const json& tree, const std::string& caption) {
        auto isCaption = [&](const json& s) {
            return s.value("class", "") == "UILabel" && s["text"].is_string() && s["text"] == caption;
        };
        const json* row = find(tree["views"], [&](const json& n) {
            bool labelled = false, hasSwitch = false;
            for (const json& s : n.value("subviews", json::array())) {
                labelled |= isCaption(s);
                // Only a switch on screen: the pages off to the right have captions of their own.
                hasSwitch |=
                    s.value("class", "") == "UISwitch" && s["frame"][0].get<double>() >= 0 && s["frame"][0].get<double>() < 320;
            }
            return labelled && hasSwitch;
        });
        if (!row) return nullptr;
        for (const json& s : (*row)["subviews"])
            if (s.value("class", "") == "UISwitch") return &s;
        return nullptr;
    }

    void postAndDismiss(const char* app, const char* title, const char* message) {
        ok({"post", "--app", app, "--title", title, "--message", message});
        ok({"dismiss"});
        ok({"wait-idle"});
    }
    objc::Strong<UIImage> notificationCenter(const std::string& name) {
        ok({"nc", "open"});
        ok({"wait-idle"});
        objc::Strong<UIImage> img = screenshot(name);
        ok({"nc", "close"});
        ok({"wait-idle"});
        return img;
    }
    // What the device has said so far, waiting up to timeout for at least `want` entries.
    std::vector<speech::SpokenEntry> journal(size_t want, double timeout = 30) {
        return testsupport::spokenJournal(root_, want, timeout);
    }
};

TEST_F(PagesOnDevice, GlowAndAutoColorSwitchedOnMakeTheHeadersGlowAfterTheRespringButton) {
    // Notification Centre as SpringBoard draws it, for comparison.
    postAndDismiss("com.example.messages", "Ben", "On my way");
    postAndDismiss("com.example.mail", "Anna", "Lunch?");
    objc::Strong<UIImage> stock = notificationCenter("nc-stock");

    openPage("Notification", "notificationView");
    json tree = ui();
    tapNode(switchBeside(tree, "Glow"));
    EXPECT_EQ(file(store::kNotificationGlow), "Glow");
    tapNode(switchBeside(tree, "Auto Color"));
    EXPECT_EQ(file(store::kNotificationAutoColor), "Auto Colour");
    tree = ui();
    EXPECT_TRUE((*switchBeside(tree, "Glow"))["on"].get<bool>());
    EXPECT_TRUE((*switchBeside(tree, "Auto Color"))["on"].get<bool>());
    EXPECT_FALSE((*switchBeside(tree, "Unicorn Effect"))["on"].get<bool>());

    // The respring button, shown on this page only: SpringBoard starts over, without
    // the app, locked.
    std::string before = status("pid");
    const json* respring = find(tree["views"], ofClass("_UIToolbarButton"));
    ASSERT_TRUE(respring);
    EXPECT_GT((*respring)["alpha"].get<double>(), 0.99);
    tapNode(respring, false);
    auto start = std::chrono::steady_clock::now();
    std::string after;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        after = status("pid");
        if (!after.empty() && after != before && ctl({"wait-idle"}) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(after.empty());
    ASSERT_NE(after, before);
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_EQ(status("locked"), "1");
    ok({"unlock"});

    postAndDismiss("com.example.messages", "Ben", "On my way");
    postAndDismiss("com.example.mail", "Anna", "Lunch?");
    objc::Strong<UIImage> styled = notificationCenter("nc-styled");
    // Mail's header in its icon's blue, sampled between its title and its clear button.
    Pixel mail = mean(styled, 300, 240, 540, 290), mailStock = mean(stock, 300, 240, 540, 290);
    EXPECT_GT(mail.b - mail.r, mailStock.b - mailStock.r + 40)
        << mail.r << "," << mail.g << "," << mail.b << " / " << mailStock.r << "," << mailStock.g << "," << mailStock.b;
    // The glow: the blue spills below Mail's header onto the dark sheet.
    Pixel below = mean(styled, 300, 302, 540, 308), belowStock = mean(stock, 300, 302, 540, 308);
    EXPECT_GT(below.b - below.r, belowStock.b - belowStock.r + 10)
        << below.r << "," << below.g << "," << below.b << " / " << belowStock.r << "," << belowStock.g << "," << belowStock.b;
}

TEST_F(PagesOnDevice, SpeechOnAndATemplateSavedWithDoneSpeakTheNextNotificationInIt) {
    openPage("Alert Sound", "alertSoundView");
    json tree = ui();
    const json* field = find(tree["views"], ofClass("UITextView"));
    ASSERT_TRUE(field);
    const std::string shown = (*field)["text"].get<std::string>();
    EXPECT_EQ(shown, "New @Title notification from: @Producer, @Preview.");

    // Speech on for the first time: the toggle and the field's text.
    tapNode(switchBeside(tree, "Speech Toggle"));
    EXPECT_EQ(file(store::kSpeechToggle), "Rip");
    EXPECT_EQ(file(store::kSpeechText), shown);

    // A new template, typed on the keyboard and saved with its Done key.
    tapNode(field);
    ASSERT_TRUE(ui()["keyboard"].get<bool>());
    for (size_t i = 0; i < shown.size(); ++i) ok({"key", "backspace"});
    ok({"type", "Heads up: @Producer via @Title says @Preview"});
    ok({"wait-idle"});
    ok({"tap", "--text", "Done"});
    ok({"wait-idle"});
    EXPECT_EQ(file(store::kSpeechText), "Heads up: @Producer via @Title says @Preview");
    EXPECT_FALSE(ui()["keyboard"].get<bool>());

    // The try-out in the app, then a notification spoken by SpringBoard.
    ok({"tap", "--text", "Speak Test"});
    ASSERT_EQ(journal(1).size(), 1u);
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    std::vector<speech::SpokenEntry> entries = journal(2);
    ASSERT_EQ(entries.size(), 2u);
    // The field keeps the Done key's line break, and the try-out speaks the field as it is.
    EXPECT_EQ(entries[0].text, "Heads up: Orange banana spy via Tovaret says This is how your notifications will sound\n");
    EXPECT_EQ(entries[1].text, "Heads up: Anna via Mail says Lunch?");
    for (const speech::SpokenEntry& e : entries) {
        EXPECT_EQ(e.rate, 0.0f);
        EXPECT_EQ(e.category, "AVAudioSessionCategoryPlayback");
        EXPECT_EQ(e.options, 1u);
        EXPECT_GE(e.firstSampleDelay, 0);
    }
    RecordProperty("speakTestFirstSampleDelayMs", std::to_string(entries[0].firstSampleDelay * 1000));
    std::string said;
    ASSERT_EQ(ctl({"spoken"}, &said), 0);
    EXPECT_NE(said.find("Heads up: Anna via Mail says Lunch?\n"), std::string::npos) << said;
}

} // namespace
