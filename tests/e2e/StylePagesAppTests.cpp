// End to end: the Parlume app on a booted device with ParlumePro loaded, driven through
// devicectl as a person would (the icon, the menu, the buttons, the palette, the alerts),
// and what the extension then draws for the next notification, without a respring.
#include "platform/graphics/UIImage.h"
#include "tests/support/BootedDevice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kPrefs = "/var/mobile/Library/Preferences/Parlume/";

using testsupport::Pixel;
bool near(Pixel p, Pixel q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

class StylePagesOnDevice : public testsupport::BootedDeviceTest {
protected:
    void SetUp() override {
        makeRoot("/tmp/parlume-app-e2e-XXXXXX");
        // A fresh device: the app, the sample apps and photos with it; banners stay until dismissed.
        ASSERT_EQ(ctl({"boot", "--hold-banners"}), 0);
        ASSERT_NE(status().find("extensions=ParlumePro.dylib"), std::string::npos);
        // A picture newer than the samples, first in the library: left half red-brown, right half blue.
        std::vector<uint8_t> px;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x)
                px.insert(px.end(), {uint8_t(x < 300 ? 200 : 40), 40, uint8_t(x < 300 ? 40 : 200), 255});
        std::vector<uint8_t> png = encodePNG(*UIImage::imageWithPixels(600, 400, 1, std::move(px)));
        std::string photo = root_ + "/var/mobile/Media/Photos/IMG_9999.PNG";
        std::ofstream(photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        fs::last_write_time(photo, fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
    void TearDown() override { removeDevice(); }

    // A devicectl run that must succeed, then until all is still.
    void ok(const std::vector<std::string>& args) {
        BootedDeviceTest::ok(args);
        ctl({"wait-idle"});
    }

    // Every node, depth first (bottom to top), with what it shows on screen.
    static void collect(const json& node, std::vector<const json*>& out) {
        if (node.is_array()) {
            for (const json& n : node) collect(n, out);
            return;
        }
        if (!node.is_object()) return;
        if (node.value("hidden", false) || node.value("alpha", 1.0) < 0.01) return;
        out.push_back(&node);
        if (node.contains("subviews")) collect(node["subviews"], out);
    }
    static bool onScreen(const json& n) {
        const json& f = n["frame"];
        return f[0].get<double>() >= 0 && f[0].get<double>() + f[2].get<double>() <= 320.5 && f[1].get<double>() >= 0;
    }
    // Taps the middle of the frontmost view on screen that shows exactly this text.
    void tapText(const std::string& text) {
        json tree = ui();
        std::vector<const json*> nodes;
        collect(tree["views"], nodes);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const json& n = **it;
            if (n["text"].is_string() && n["text"] == text && onScreen(n)) return tapFrame(n["frame"]);
        }
        FAIL() << "nothing on screen shows " << text;
    }
    // The palette's swatches, in the order the picker made them.
    std::vector<json> swatches() {
        json tree = ui();
        std::vector<const json*> nodes;
        collect(tree["views"], nodes);
        std::vector<json> out;
        for (const json* n : nodes)
            if ((*n)["class"] == "UIButton" && std::fabs((*n)["frame"][2].get<double>() - 93.333) < 0.01)
                out.push_back((*n)["frame"]);
        return out;
    }
    // The alert on screen as "title / message", then its button tapped.
    std::string dismissAlert() {
        json a = ui()["alert"];
        if (!a.is_object()) return "<no alert>";
        std::string shown = a["title"].get<std::string>() + " / " + a["message"].get<std::string>();
        tapFrame(a["buttons"][0]["frame"]);
        return shown;
    }
    std::string file(const std::string& name) { return BootedDeviceTest::file(kPrefs + name); }

    // The app opened from its icon, past its loading screen.
    void launch() {
        ok({"tap", "--text", "Parlume"});
        auto start = std::chrono::steady_clock::now();
        while (devicectl({"ui"}).out.find("\"Welcome\"") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the app did not load";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ctl({"wait-idle"});
    }
    void choose(const std::string& page) {
        ok({"tap", "32", "42"}); // the menu button
        tapText(page);
    }
};

// On the 640 x 1136 screenshot, a point of the banner's backdrop away from its texts.
constexpr int kBannerX = 400, kBannerY = 128;

TEST_F(StylePagesOnDevice, ABannerColorPickedAndSavedTintsTheNextBanner) {
    launch();
    choose("Banner");
    tapText("Banner Color");
    std::vector<json> cells = swatches();
    ASSERT_EQ(cells.size(), 18u);
    tapFrame(cells[14]);             // turquoise
    EXPECT_TRUE(swatches().empty()); // the picker has gone
    tapText("Save");
    EXPECT_EQ(dismissAlert(), "Color saved / \u263B");
    EXPECT_EQ(ui()["alert"], nullptr);
    EXPECT_EQ(file("BannerColour.txt"), "1abc9c");

    postMail();
    objc::Strong<UIImage> shot = screenshot("banner");
    ASSERT_TRUE(shot);
    Pixel p = at(shot.get(), kBannerX, kBannerY);
    EXPECT_TRUE(near(p, {26, 188, 156}, 3)) << p.r << "," << p.g << "," << p.b;
}

TEST_F(StylePagesOnDevice, APictureFromThePhotoLibraryGivesTheBannerItsColor) {
    launch();
    choose("Banner");
    tapText("Photo Library");
    ok({"tap", "40", "104"}); // the first cell of the grid
    tapText("Save");
    EXPECT_EQ(dismissAlert(), "Photo saved / \u263B");
    // The file is the picture itself.
    std::ifstream in(root_ + kPrefs + "BannerImage.png", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    objc::Strong<UIImage> picture = UIImage::imageWithBytes(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 600);

    postMail();
    objc::Strong<UIImage> shot = screenshot("banner");
    ASSERT_TRUE(shot);
    Pixel p = at(shot.get(), kBannerX, kBannerY);
    EXPECT_TRUE(near(p, {120, 40, 120}, 3)) << p.r << "," << p.g << "," << p.b;
}

TEST_F(StylePagesOnDevice, ATextColorOnTheLockscreenPageColorsTheLockScreenCells) {
    launch();
    choose("Lockscreen");
    tapText("Text Color");
    std::vector<json> cells = swatches();
    ASSERT_EQ(cells.size(), 18u);
    tapFrame(cells[9]); // yellow
    tapText("Save");
    EXPECT_EQ(dismissAlert(), "Color saved / \u263B");
    EXPECT_EQ(file("LockScreenTextColour.txt"), "ffff00");
    EXPECT_FALSE(fs::exists(root_ + kPrefs + "BannerTextColour.txt"));

    ok({"lock"});
    postMail();
    objc::Strong<UIImage> shot = screenshot("lock");
    ASSERT_TRUE(shot);
    auto yellow = [](Pixel q) { return q.r > 200 && q.g > 200 && q.b < 60; };
    auto white = [](Pixel q) { return q.r > 230 && q.g > 230 && q.b > 230; };
    EXPECT_GT(count(shot.get(), 100, 340, 620, 480, yellow), 100); // the cell's title and message
    EXPECT_EQ(count(shot.get(), 100, 340, 620, 480, white), 0);
}

} // namespace
