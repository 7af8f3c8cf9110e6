// End to end: the Parlume app on a booted device with ParlumePro loaded, driven through
// devicectl as a person would (the icon, the menu, the buttons, the palette, the alerts),
// and what the extension then draws for the next notification, without a respring.
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

struct Pixel {
    int r, g, b;
};
bool near(Pixel p, Pixel q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

class StylePagesOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/parlume-app-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
        std::ofstream(root_ + "/lsan.supp") << "leak:libfontconfig.so\n";
        int booted = -1;
        ctl({"boot"}, &booted);   // a fresh device: the app, the sample apps and photos with it
        ASSERT_EQ(booted, 0);
        ASSERT_NE(ctl({"status"}).find("extensions=ParlumePro.dylib"), std::string::npos);
        // A picture newer than the samples, first in the library: left half red-brown, right half blue.
        std::vector<uint8_t> px;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x) px.insert(px.end(), {uint8_t(x < 300 ? 200 : 40), 40, uint8_t(x < 300 ? 40 : 200), 255});
        std::vector<uint8_t> png = encodePNG(*UIImage::imageWithPixels(600, 400, 1, std::move(px)));
        std::string photo = root_ + "/var/mobile/Media/Photos/IMG_9999.PNG";
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        fs::last_write_time(photo, fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
    void TearDown() override {
        ctl({"shutdown"});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // devicectl on this device: its output; the exit code in *code.
    std::string ctl(const std::vector<std::string>& args, int* code = nullptr) {
        std::string cmd = "LSAN_OPTIONS=suppressions='" + root_ + "/lsan.supp':print_suppressions=0 '" +
                          std::string(PARLUME_BUILD_DIR) + "/bin/devicectl' --root '" + root_ + "'";
        for (const std::string& a : args) cmd += " '" + a + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return {};
        std::string out;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        int rc = pclose(p);
        if (code) *code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }
    void ok(const std::vector<std::string>& args) {
        int code = -1;
        std::string out = ctl(args, &code);
        ASSERT_EQ(code, 0) << args[0] << ": " << out;
        ctl({"wait-idle"});
    }
    json ui() { return json::parse(ctl({"ui", "--json"}), nullptr, false); }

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
    void tapFrame(const json& f) {
        ok({"tap", std::to_string(f[0].get<double>() + f[2].get<double>() / 2),
            std::to_string(f[1].get<double>() + f[3].get<double>() / 2)});
    }
    // The palette's swatches, in the order the picker made them.
    std::vector<json> swatches() {
        json tree = ui();
        std::vector<const json*> nodes;
        collect(tree["views"], nodes);
        std::vector<json> out;
        for (const json* n : nodes)
            if ((*n)["class"] == "UIButton" && std::fabs((*n)["frame"][2].get<double>() - 93.333) < 0.01) out.push_back((*n)["frame"]);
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
    std::string file(const std::string& name) {
        std::ifstream in(root_ + kPrefs + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The app opened from its icon, past its loading screen.
    void launch() {
        ok({"tap", "--text", "Parlume"});
        auto start = std::chrono::steady_clock::now();
        while (ctl({"ui"}).find("\"Welcome\"") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the app did not load";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ctl({"wait-idle"});
    }
    void choose(const std::string& page) {
        ok({"tap", "32", "42"});   // the menu button
        tapText(page);
    }
    // The screenshot's pixels (640 x 1136).
    objc::Strong<UIImage> screenshot(const std::string& name) {
        std::string path = root_ + "/" + name + ".png";
        ok({"screenshot", path});
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return UIImage::imageWithBytes(bytes);
    }
    static Pixel at(UIImage* img, int x, int y) {
        const uint8_t* p = img->data() + static_cast<size_t>(y) * img->bytesPerRow() + static_cast<size_t>(x) * 4;
        return {p[0], p[1], p[2]};
    }
    template <class F>
    static int count(UIImage* img, int x0, int y0, int x1, int y1, F keep) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += keep(at(img, x, y)) ? 1 : 0;
        return n;
    }
    void postMail() { ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"}); }

    std::string root_;   // this test's device
};

// On the 640 x 1136 screenshot, a point of the banner's backdrop away from its texts.
constexpr int kBannerX = 400, kBannerY = 128;

TEST_F(StylePagesOnDevice, ABannerColourPickedAndSavedTintsTheNextBanner) {
    launch();
    choose("Banner");
    tapText("Banner Color");
    std::vector<json> cells = swatches();
    ASSERT_EQ(cells.size(), 18u);
    tapFrame(cells[14]);   // turquoise
    EXPECT_TRUE(swatches().empty());   // the picker has gone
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

TEST_F(StylePagesOnDevice, APictureFromThePhotoLibraryGivesTheBannerItsColour) {
    launch();
    choose("Banner");
    tapText("Photo Library");
    ok({"tap", "40", "104"});   // the first cell of the grid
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

TEST_F(StylePagesOnDevice, ATextColourOnTheLockscreenPageColoursTheLockScreenCells) {
    launch();
    choose("Lockscreen");
    tapText("Text Color");
    std::vector<json> cells = swatches();
    ASSERT_EQ(cells.size(), 18u);
    tapFrame(cells[9]);   // yellow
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
    EXPECT_GT(count(shot.get(), 100, 340, 620, 480, yellow), 100);   // the cell's title and message
    EXPECT_EQ(count(shot.get(), 100, 340, 620, 480, white), 0);
}

} // namespace
