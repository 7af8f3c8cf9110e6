// End-to-end: the Parlume app as devicectl boot installs it, opened from its icon on a
// device in a temporary root, with the ParlumePro extension loaded into SpringBoard.
#include "platform/graphics/UIImage.h"
#include "tests/support/BootedDevice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kApp = "org.parlume.Parlume";
constexpr double W = 320, S = 20, N = 70;

std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A screenshot's brightness (mean of red, green and blue, 0…1) at a point.
class Shot {
public:
    explicit Shot(const std::string& file) {
        std::string bytes = slurp(file);
        image_ = UIImage::imageWithBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    }
    bool valid() const { return image_ != nullptr; }
    double at(double x, double y) const {
        if (!image_) return -1;
        const uint8_t* p = image_->data() + static_cast<int>(y * 2) * image_->bytesPerRow() + static_cast<int>(x * 2) * 4;
        return (p[0] + p[1] + p[2]) / (3 * 255.0);
    }
    // The brightest point of a box.
    double brightest(double x0, double y0, double x1, double y1) const {
        double best = 0;
        for (double y = y0; y <= y1; y += 0.5)
            for (double x = x0; x <= x1; x += 0.5) best = std::max(best, at(x, y));
        return best;
    }

private:
    objc::Strong<UIImage> image_;
};

class ParlumeApp : public testsupport::BootedDeviceTest {
protected:
    void SetUp() override { makeRoot("/tmp/parlume-app-XXXXXX"); }
    void TearDown() override { removeDevice(); }

    // The first node of a class, anywhere in the tree, or null.
    static const json* byClass(const json& node, const std::string& cls) { return find(node, ofClass(cls)); }
    // Whether a view of the tree shows this text.
    static bool showsText(const json& node, const std::string& text) {
        return find(node, [&](const json& n) {
                   return n["text"].is_string() && n["text"] == text && n.value("alpha", 0.0) > 0.01;
               }) != nullptr;
    }
    Shot shot(const std::string& name) {
        std::string file = root_ + "/" + name + ".png";
        EXPECT_EQ(devicectl({"screenshot", file}).code, 0);
        return Shot(file);
    }
    void tap(double x, double y) { ok({"tap", std::to_string(x), std::to_string(y)}); }
    void tapMenuButton(bool menuOpen) { tap((menuOpen ? W / 2 : 0) + 32, S + 22); }

    // The navigation bar's hairline against the content just under it, at x.
    static double hairlineContrast(const Shot& s, double x) { return s.at(x, N - 0.5) - s.at(x, N + 3); }
};

TEST_F(ParlumeApp, OpensFromItsIconThroughTheLoadingScreenAndSwitchesPagesFromTheMenu) {
    ok({"boot"});
    ASSERT_TRUE(fs::is_regular_file(root_ + "/Applications/Parlume.app/Parlume"));
    ASSERT_TRUE(fs::is_regular_file(root_ + "/Applications/Parlume.app/Main.storyboard"));
    EXPECT_EQ(status("extensions"), "ParlumePro.dylib");
    // The icon's name under it opens the app, as a tap on the icon does.
    ASSERT_TRUE(showsText(ui()["views"], "Parlume"));
    ok({"tap", "--text", "Parlume"});
    ASSERT_TRUE(waitFor([&] { return status("front") == kApp; }, 10));

    // Loading: once the app has grown out of its icon, the loader's label over the
    // background, no navigation bar yet.
    Shot loading("");
    ASSERT_TRUE(waitFor(
        [&] {
            loading = shot("loading");
            return loading.brightest(W / 2 - 40, 310, W / 2 + 40, 334) > 0.9;
        },
        1.5));
    EXPECT_LT(std::abs(hairlineContrast(loading, W / 2)), 0.1);
    EXPECT_TRUE(fs::is_directory(root_ + "/var/mobile/Library/Preferences/Parlume"));

    // Then the welcome page under the navigation bar, the loader gone.
    settle();
    json welcome = ui();
    EXPECT_EQ(welcome["front"], kApp);
    EXPECT_FALSE(showsText(welcome["views"], "Loading"));
    const json* main = byClass(welcome["views"], "mainView");
    ASSERT_TRUE(main);
    EXPECT_EQ((*main)["frame"], json::array({0, N, W, 568}));
    EXPECT_EQ((*byClass(welcome["views"], "bannerView"))["frame"][0], W);
    // With the menu closed its rows lie under the page: tap --text refuses them and names
    // what a touch there reaches instead.
    testsupport::CtlResult covered = devicectl({"tap", "--text", "Lockscreen"});
    EXPECT_EQ(covered.code, 1);
    EXPECT_NE(covered.err.find("the view showing \"Lockscreen\" is covered"), std::string::npos) << covered.err;
    Shot home = shot("welcome");
    EXPECT_GT(hairlineContrast(home, W / 2), 0.15);
    EXPECT_GT(home.at(32, S + 22), 0.5); // the middle bar of the menu button

    // The menu: the content slides half a screen right over the rows and separators.
    tapMenuButton(false);
    settle();
    Shot menu = shot("menu");
    EXPECT_GT(hairlineContrast(menu, W * 3 / 4), 0.15);
    EXPECT_LT(std::abs(hairlineContrast(menu, W / 4)), 0.1);
    EXPECT_GT(menu.at(80, 151) - menu.at(80, 158), 0.1); // separator 1 over the Banner row
    json open = ui();
    EXPECT_TRUE(showsText(open["views"], "Lockscreen"));

    // The Banner row: the menu closes and the banner page takes the welcome page's place.
    tap(W / 4, 102 + 50 + 24);
    settle();
    json banner = ui();
    EXPECT_EQ((*byClass(banner["views"], "bannerView"))["frame"], json::array({0, N, W, 568}));
    EXPECT_EQ((*byClass(banner["views"], "mainView"))["frame"][0], W);
    EXPECT_TRUE(showsText(banner["views"], "Banner"));
    Shot after = shot("banner");
    EXPECT_GT(hairlineContrast(after, W / 4), 0.15);
}

TEST_F(ParlumeApp, RespringButtonOnTheNotificationPageRunsKillallOnceAndSpringBoardReturnsWithTheExtension) {
    ok({"boot"});
    // The device's killall, wrapped to count its runs.
    std::string killall = root_ + "/usr/bin/killall";
    fs::rename(killall, killall + ".real");
    {
        std::ofstream wrapper(killall);
        wrapper << "#!/bin/sh\necho \"$# $*\" >> \"$(dirname \"$0\")/../../killall.log\"\nexec \"$0.real\" \"$@\"\n";
    }
    chmod(killall.c_str(), 0755);
    std::string before = status("pid");

    ok({"launch", kApp});
    settle();
    // Not on the welcome page: the button is invisible and takes no tap.
    json start = ui();
    const json* bar = byClass(start["views"], "UIToolbar");
    ASSERT_TRUE(bar);
    EXPECT_EQ((*bar)["alpha"], 0);
    tap(W * 15 / 16, S + 25);
    settle();
    EXPECT_FALSE(fs::exists(root_ + "/killall.log"));

    tapMenuButton(false);
    settle();
    tap(W / 4, 102 + 150 + 24); // Notification
    settle();
    json page = ui();
    EXPECT_TRUE(showsText(page["views"], "Notification"));
    bar = byClass(page["views"], "UIToolbar");
    ASSERT_TRUE(bar);
    EXPECT_EQ((*bar)["alpha"], 1);
    const json* item = byClass(*bar, "_UIToolbarButton");
    ASSERT_TRUE(item);
    const json& f = (*item)["frame"];
    double x = std::min(f[0].get<double>() + f[2].get<double>() / 2, W - 4), y = f[1].get<double>() + f[3].get<double>() / 2;
    tap(x, y);

    // SpringBoard starts over with the extension; the app ends with the old one.
    ASSERT_TRUE(waitFor(
        [&] {
            std::string p = status("pid");
            return !p.empty() && p != before && status("front") == "SpringBoard";
        },
        30));
    settle();
    EXPECT_EQ(status("extensions"), "ParlumePro.dylib");
    EXPECT_EQ(status("apps"), "0");
    EXPECT_EQ(slurp(root_ + "/killall.log"), "1 SpringBoard\n");
}

// Frames that draw only what changed equal full redraws byte for byte: with checking on,
// SpringBoard and the app compare each such frame with a full redraw while a banner comes
// and goes, Notification Centre opens, scrolls and closes, the app opens and its banner
// page ticks the unicorn colours, and the app goes home.
TEST_F(ParlumeApp, FramesDrawnInPartEqualFullRedraws) {
    setenv("PARLUME_CHECK_DAMAGE", "1", 1);
    ok({"boot"});
    unsetenv("PARLUME_CHECK_DAMAGE");
    fs::create_directories(root_ + "/var/mobile/Library/Preferences/Parlume");
    std::ofstream(root_ + "/var/mobile/Library/Preferences/Parlume/UnicornEffect.txt") << "Unicorn";
    settle();
    for (int i = 0; i < 3; ++i) postMail(("Anna " + std::to_string(i)).c_str());
    ok({"dismiss"});
    settle();
    ok({"nc", "open"});
    settle();
    ok({"scroll", "40"});
    settle();
    ok({"scroll", "-30"});
    settle();
    ok({"nc", "close"});
    settle();
    ok({"launch", kApp});
    settle();
    tapMenuButton(false);
    settle();
    tap(W / 4, 102 + 50 + 24); // Banner: its preview changes colour on its own
    settle();
    std::string frames = status("frames");
    ASSERT_TRUE(waitFor([&] { return std::stol(status("frames")) >= std::stol(frames) + 5; }, 20));
    postMail("Ben"); // a banner over the app
    ok({"home"});
    settle();

    // One reading, so that the counts are of the same frames.
    std::map<std::string, std::string> counts;
    std::istringstream lines(status());
    for (std::string l; std::getline(lines, l);)
        if (size_t eq = l.find('='); eq != std::string::npos) counts[l.substr(0, eq)] = l.substr(eq + 1);
    EXPECT_GT(std::stol(counts["partialFrames"]), 0);
    EXPECT_EQ(counts["damageChecked"], counts["partialFrames"]);
    EXPECT_EQ(counts["damageMismatches"], "0");
    EXPECT_EQ(slurp(root_ + "/var/log/SpringBoard.log").find("differs from a full redraw"), std::string::npos);
    std::string appLog = slurp(root_ + "/var/log/" + std::string(kApp) + ".log");
    EXPECT_EQ(appLog.find("differs from a full redraw"), std::string::npos) << appLog;
}

} // namespace
