// End-to-end: the Parlume app as devicectl boot installs it, opened from its icon on a
// device in a temporary root, with the ParlumePro extension loaded into SpringBoard.
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kApp = "org.parlume.Parlume";
constexpr double W = 320, S = 20, N = 70;

struct Result {
    int code = -1;     // exit status
    std::string out;   // standard output
    std::string err;   // standard error
};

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

// The first node of a class, anywhere in the tree, or null.
const json* byClass(const json& node, const std::string& cls) {
    if (node.is_object() && node.value("class", "") == cls) return &node;
    const json& subs = node.is_array() ? node : node["subviews"];
    for (const json& s : subs)
        if (const json* f = byClass(s, cls)) return f;
    return nullptr;
}
// Whether a view of the tree shows this text.
bool showsText(const json& node, const std::string& text) {
    if (node.is_object() && node["text"].is_string() && node["text"] == text && node.value("alpha", 0.0) > 0.01) return true;
    const json& subs = node.is_array() ? node : node["subviews"];
    for (const json& s : subs)
        if (showsText(s, text)) return true;
    return false;
}

class ParlumeApp : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/parlume-app-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
    }
    void TearDown() override {
        devicectl({"shutdown"});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    Result devicectl(std::vector<std::string> args) {
        std::string exe = std::string(PARLUME_BUILD_DIR) + "/bin/devicectl";
        args.insert(args.begin(), {"devicectl", "--root", root_});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string outFile = root_ + "/.out", errFile = root_ + "/.err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        Result r;
        if (rc != 0) return r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(outFile);
        r.err = slurp(errFile);
        return r;
    }
    void ok(std::vector<std::string> args) {
        Result r = devicectl(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    void settle() { ok({"wait-idle"}); }
    std::string status(const std::string& key) {
        std::istringstream in(devicectl({"status"}).out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        return {};
    }
    json ui() {
        Result r = devicectl({"ui", "--json"});
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }
    Shot shot(const std::string& name) {
        std::string file = root_ + "/" + name + ".png";
        EXPECT_EQ(devicectl({"screenshot", file}).code, 0);
        return Shot(file);
    }
    // Polls until cond holds or seconds pass.
    template <class F>
    bool waitFor(F cond, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    void tap(double x, double y) { ok({"tap", std::to_string(x), std::to_string(y)}); }
    void tapMenuButton(bool menuOpen) { tap((menuOpen ? W / 2 : 0) + 32, S + 22); }

    // The navigation bar's hairline against the content just under it, at x.
    static double hairlineContrast(const Shot& s, double x) { return s.at(x, N - 0.5) - s.at(x, N + 3); }

    std::string root_;   // this test's device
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
    ASSERT_TRUE(waitFor([&] {
        loading = shot("loading");
        return loading.brightest(W / 2 - 40, 310, W / 2 + 40, 334) > 0.9;
    }, 1.5));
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
    Shot home = shot("welcome");
    EXPECT_GT(hairlineContrast(home, W / 2), 0.15);
    EXPECT_GT(home.at(32, S + 22), 0.5);   // the middle bar of the menu button

    // The menu: the content slides half a screen right over the rows and separators.
    tapMenuButton(false);
    settle();
    Shot menu = shot("menu");
    EXPECT_GT(hairlineContrast(menu, W * 3 / 4), 0.15);
    EXPECT_LT(std::abs(hairlineContrast(menu, W / 4)), 0.1);
    EXPECT_GT(menu.at(80, 151) - menu.at(80, 158), 0.1);   // separator 1 over the Banner row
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
    tap(W / 4, 102 + 150 + 24);   // Notification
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
    ASSERT_TRUE(waitFor([&] { std::string p = status("pid"); return !p.empty() && p != before && status("front") == "SpringBoard"; }, 30));
    settle();
    EXPECT_EQ(status("extensions"), "ParlumePro.dylib");
    EXPECT_EQ(status("apps"), "0");
    EXPECT_EQ(slurp(root_ + "/killall.log"), "1 SpringBoard\n");
}

} // namespace
