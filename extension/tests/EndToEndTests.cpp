// The library in a running device: devicectl boots a device whose SpringBoard
// loads ParlumePro from the build, and the tests look at screenshots and at
// what the device said.
#include "platform/foundation/Device.h"
#include "platform/graphics/UIImage.h"
#include "platform/speech/Speech.h"
#include "store/PreferenceFiles.h"
#include "tests/support/BootedDevice.h"
#include "tests/support/SpokenJournal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kDevicectl = std::string(PARLUME_BUILD_DIR) + "/bin/devicectl";
const std::string kSpringBoard = std::string(PARLUME_BUILD_DIR) + "/bin/SpringBoard";

using testsupport::Pixel;

class DeviceTest : public testsupport::BootedDeviceTest {
protected:
    void SetUp() override {
        if (!fs::exists(kDevicectl) || !fs::exists(kSpringBoard))
            GTEST_SKIP() << "devicectl and SpringBoard are not part of this build";
        makeRoot("/tmp/parlume-device-XXXXXX");
        // Banners stay until dismissed: a screenshot finds the banner however slow the machine.
        ASSERT_EQ(ctl({"boot", "--hold-banners"}), 0);
        ASSERT_NE(status().find("extensions=ParlumePro.dylib"), std::string::npos) << status();
        fs::create_directories(root_ + store::kDirectory);
    }
    void TearDown() override { removeDevice(); }

    void put(const char* prefPath, const std::string& bytes = "on") {
        std::ofstream(root_ + prefPath, std::ios::binary) << bytes;
    }
    void drop(const char* prefPath) { fs::remove(root_ + prefPath); }

    // Horizontally neighbouring pixels of a rectangle that differ by more than 30
    // over the three channels: the edges that show.
    static int sharpEdges(UIImage* img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel a = at(img, x, y), b = at(img, x + 1, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
            }
        return n;
    }
    // What the device has said so far, waiting up to timeout for at least `want` entries.
    std::vector<speech::SpokenEntry> journal(size_t want, double timeout = 30) {
        return testsupport::spokenJournal(root_, want, timeout);
    }
};

// The banner's frame on the 640 x 1136 screenshot: (16, 12) to (624, 148) pixels.
constexpr int kBannerX = 400, kBannerY = 128;

TEST_F(DeviceTest, BannerColorTintsTheBannerAndDeletingItRestoresTheStockBannerAtOnce) {
    put(store::kBannerColour, "ff0000");
    postMail();
    objc::Strong<UIImage> red = screenshot("red");
    Pixel p = at(red, kBannerX, kBannerY);
    EXPECT_GE(p.r, 245);
    EXPECT_LE(p.g, 10);
    EXPECT_LE(p.b, 10);

    // Next banner, no respring: SpringBoard's own dark backdrop.
    ASSERT_EQ(ctl({"dismiss"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    drop(store::kBannerColour);
    postMail("Ben", "Dinner?");
    objc::Strong<UIImage> stock = screenshot("stock");
    Pixel s = at(stock, kBannerX, kBannerY);
    EXPECT_LT(s.r, 160) << s.r << "," << s.g << "," << s.b;
    EXPECT_LT(std::abs(s.r - s.g), 60) << s.r << "," << s.g << "," << s.b;
    // The stock banner is there: its white title stands out.
    EXPECT_GT(count(stock, 100, 30, 300, 70, [](Pixel q) { return q.r > 230 && q.g > 230 && q.b > 230; }), 50);
}

// Preference files far too large to be settings read as absent: a sparse
// terabyte of alpha and 200 MB of text colour leave the banner red at full alpha
// with white text, and SpringBoard running.
TEST_F(DeviceTest, HugeSettingsReadAsNothingAndSpringBoardStays) {
    put(store::kBannerColour, "ff0000");
    put(store::kBannerColourAlpha, "0.1");
    put(store::kBannerTextColour, "00ff00");
    fs::resize_file(root_ + store::kBannerColourAlpha, uintmax_t{1} << 40);
    fs::resize_file(root_ + store::kBannerTextColour, uintmax_t{200} << 20);
    postMail();
    objc::Strong<UIImage> shot = screenshot("huge");
    ASSERT_TRUE(shot);
    Pixel p = at(shot, kBannerX, kBannerY);
    EXPECT_GE(p.r, 245);
    EXPECT_LE(p.g, 10);
    EXPECT_GT(count(shot, 100, 30, 320, 110, [](Pixel q) { return q.r > 230 && q.g > 230 && q.b > 230; }), 50);
    ASSERT_EQ(ctl({"dismiss"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    EXPECT_NE(status().find("extensions=ParlumePro.dylib"), std::string::npos) << status();
}

// A tinted banner blurs what lies under it: below its text, where the first row
// of icons passes beneath it, no sharp edge shows through.
TEST_F(DeviceTest, TintedBannerSmearsTheIconsBeneath) {
    put(store::kBannerColour, "ff0000");
    put(store::kBannerColourAlpha, "0.5");
    postMail();
    objc::Strong<UIImage> shot = screenshot("tinted");
    ASSERT_TRUE(shot);
    EXPECT_EQ(sharpEdges(shot.get(), 60, 104, 580, 140), 0) << "sharp edges under the tinted banner";
    // The same place without the banner has the icons' edges.
    ASSERT_EQ(ctl({"dismiss"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    objc::Strong<UIImage> bare = screenshot("bare");
    ASSERT_TRUE(bare);
    EXPECT_GT(sharpEdges(bare.get(), 60, 104, 580, 140), 50);
}

TEST_F(DeviceTest, BannerTextTakesTheSavedTextColor) {
    put(store::kBannerTextColour, "00ff00");
    postMail();
    objc::Strong<UIImage> shot = screenshot("text");
    auto green = [](Pixel q) { return q.g > 200 && q.r < 60 && q.b < 60; };
    auto white = [](Pixel q) { return q.r > 230 && q.g > 230 && q.b > 230; };
    EXPECT_GT(count(shot, 100, 30, 320, 110, green), 100); // title and message
    EXPECT_EQ(count(shot, 100, 30, 320, 110, white), 0);
}

TEST_F(DeviceTest, LockScreenColorTintsTheCells) {
    put(store::kLockScreenColour, "00ff00");
    ASSERT_EQ(ctl({"lock"}), 0);
    postMail();
    objc::Strong<UIImage> shot = screenshot("lock");
    // The one cell sits under the clock; its right half holds only the backdrop.
    int tinted = count(shot, 400, 340, 620, 480, [](Pixel q) { return q.g > 180 && q.r < 60 && q.b < 60; });
    EXPECT_GT(tinted, 400 * 20);
}

// The lock screen lays its list out again whenever it comes up: every row wears the style
// saved at that moment, whenever it was posted.
TEST_F(DeviceTest, EveryRowWearsTheLockScreenStyleSavedWhenTheLockScreenComesUp) {
    auto greenRows = [&](const std::string& name) {
        objc::Strong<UIImage> shot = screenshot(name);
        std::vector<bool> rows;
        // Four rows of 76 points from y = 170; the right of each holds only its backdrop.
        for (int i = 0; i < 4; ++i) {
            int top = (170 + 76 * i) * 2;
            rows.push_back(count(shot, 400, top + 40, 620, top + 140, [](Pixel q) { return q.g > 180 && q.r < 60 && q.b < 60; }) >
                           8000);
        }
        return rows;
    };
    for (const char* title : {"One", "Two", "Three"})
        ASSERT_EQ(ctl({"post", "--app", "com.example.mail", "--title", title, "--message", "x"}), 0);
    put(store::kLockScreenColour, "00ff00");
    ASSERT_EQ(ctl({"post", "--app", "com.example.mail", "--title", "Four", "--message", "x"}), 0);
    ASSERT_EQ(ctl({"lock"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    EXPECT_EQ(greenRows("all-tinted"), std::vector<bool>(4, true));
    ASSERT_EQ(ctl({"unlock"}), 0);
    drop(store::kLockScreenColour);
    ASSERT_EQ(ctl({"lock"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    EXPECT_EQ(greenRows("none-tinted"), std::vector<bool>(4, false));
}

TEST_F(DeviceTest, HeadersTakeTheirIconsColorWithGlow) {
    ASSERT_EQ(ctl({"post", "--app", "com.example.messages", "--title", "Ben", "--message", "On my way"}), 0);
    ASSERT_EQ(ctl({"dismiss"}), 0);
    postMail();
    ASSERT_EQ(ctl({"dismiss"}), 0);
    // The stock headers first, then the same sheet with auto colour and glow; the sheet
    // builds its headers anew at every opening.
    ASSERT_EQ(ctl({"nc", "open"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    objc::Strong<UIImage> stock = screenshot("nc-stock");
    ASSERT_EQ(ctl({"nc", "close"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    put(store::kNotificationAutoColor);
    put(store::kNotificationGlow);
    ASSERT_EQ(ctl({"nc", "open"}), 0);
    ASSERT_EQ(ctl({"wait-idle"}), 0);
    objc::Strong<UIImage> styled = screenshot("nc-styled");

    // Newest first under Today: Mail's header, then Messages' below Mail's row. Each is
    // sampled between its title and its clear button.
    Pixel mail = mean(styled, 300, 240, 540, 290), mailStock = mean(stock, 300, 240, 540, 290);
    EXPECT_GT(mail.b - mail.r, 50) << mail.r << "," << mail.g << "," << mail.b;
    EXPECT_GT(mail.b - mail.r, mailStock.b - mailStock.r + 40) << mailStock.r << "," << mailStock.g << "," << mailStock.b;
    Pixel messages = mean(styled, 300, 428, 540, 478), messagesStock = mean(stock, 300, 428, 540, 478);
    EXPECT_GT(messages.g - messages.r, 25) << messages.r << "," << messages.g << "," << messages.b;
    EXPECT_GT(messages.g - messages.b, 15) << messages.r << "," << messages.g << "," << messages.b;
    EXPECT_GT(messages.g - messages.r, messagesStock.g - messagesStock.r + 20);
    // The glow: the blue spills below Mail's header onto the dark sheet.
    Pixel below = mean(styled, 300, 302, 540, 308), belowStock = mean(stock, 300, 302, 540, 308);
    EXPECT_GT(below.b - below.r, belowStock.b - belowStock.r + 10)
        << below.r << "," << below.g << "," << below.b << " / " << belowStock.r << "," << belowStock.g << "," << belowStock.b;
}

TEST_F(DeviceTest, ANotificationIsSpokenWhileSpeechIsOn) {
    postMail("Zoe", "Hello"); // speech off: nothing
    put(store::kSpeechToggle, "Rip");
    postMail();
    std::vector<speech::SpokenEntry> entries = journal(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "New Mail notification from: Anna, Lunch?.");
    std::string out;
    ASSERT_EQ(ctl({"spoken"}, &out), 0);
    EXPECT_EQ(out, "New Mail notification from: Anna, Lunch?.\n");

    std::ifstream wav(device::path(entries[0].wavPath), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 44u);
    int loud = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        loud += std::abs(s) > 2000 ? 1 : 0;
    }
    EXPECT_GT(loud, 1000);
}

// With speech on a post is answered before the banner, the lists and speech see it: the
// answer is still its bulletin's number, and each post is spoken once, in order (the
// last one follows every sentence before it, so a repeated one would show).
TEST_F(DeviceTest, WithSpeechOnEachPostIsAnsweredWithItsNumberAndSpokenOnceInOrder) {
    put(store::kSpeechToggle, "Rip");
    for (int i = 1; i <= 4; ++i) {
        std::string out;
        ASSERT_EQ(ctl({"post", "--app", "com.example.mail", "--title", "Sender " + std::to_string(i), "--message", "Text"}, &out),
                  0);
        EXPECT_EQ(out, std::to_string(i) + "\n");
    }
    std::vector<speech::SpokenEntry> entries = journal(4);
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(entries[static_cast<size_t>(i - 1)].text,
                  "New Mail notification from: Sender " + std::to_string(i) + ", Text.");
}

TEST_F(DeviceTest, NothingIsSpokenWhileSpeechIsOff) {
    postMail();
    ASSERT_EQ(ctl({"lock"}), 0);
    postMail("Ben", "Dinner?");
    EXPECT_TRUE(journal(1, 2).empty());
}

} // namespace
