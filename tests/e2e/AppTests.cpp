// End-to-end: apps on the device. Each test boots a device in a temporary root with the
// test app (and an icon-only bundle) installed, and drives it through devicectl.
#include "platform/graphics/UIImage.h"
#include "tests/support/BootedDevice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Ties the steps together: SetUp writes this id into the test app's Info.plist, the launch
// commands name it, appPid() builds the pid file's name from it, and the front status is compared
// with it.
constexpr const char* kApp = "com.example.testapp";
// Bundles sorted by folder name: IconOnly.app, Parlume.app (installed by boot), TestApp.app.
constexpr double kIconOnlyX = 16 + 30, kIconOnlyY = 44 + 30;
// Columns are 76 points apart, so the third bundle in folder order (index 2) is tapped at x = 16 +
// 152 + 30 = 198, y = 74. A bundle whose folder sorts before TestApp.app would move the icon and
// break this constant.
constexpr double kTestAppX = 16 + 2 * 76 + 30, kTestAppY = 44 + 30;

using Result = testsupport::CtlResult;

struct Rgb {
    double r, g, b;
};
// The test app's background, with some tolerance: red above 0.9, green between 0.4 and 0.6, blue
// below 0.1.
bool orange(Rgb c) { return c.r > 0.9 && c.g > 0.4 && c.g < 0.6 && c.b < 0.1; }

class Apps : public testsupport::BootedDeviceTest {
protected:
    void SetUp() override {
        // Must come before install(), which builds its paths under root_.
        makeRoot("/tmp/parlume-apps-XXXXXX");
        install("TestApp", kApp, std::string(PARLUME_BUILD_DIR) + "/bin/parlume_testapp");
        // The empty program path leaves a bundle whose Info.plist names an executable that is not
        // there.
        install("IconOnly", "com.example.icononly", "");
    }
    void TearDown() override { removeDevice(); }

    void install(const std::string& name, const std::string& id, const std::string& program) {
        std::string dir = root_ + "/Applications/" + name + ".app";
        fs::create_directories(dir);
        std::ofstream(dir + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                           << "<key>CFBundleIdentifier</key><string>" << id << "</string>"
                                           << "<key>CFBundleName</key><string>" << name << "</string>"
                                           << "<key>CFBundleExecutable</key><string>" << name << "</string></dict></plist>\n";
        if (!program.empty()) fs::copy_file(program, dir + "/" + name);
    }

    // The node with this tag, anywhere in the tree, or null.
    static const json* byTag(const json& node, long tag) {
        // The contains() check comes first because a const json must not be indexed with a key it
        // lacks. The pointer returned leads into the caller's tree and is valid no longer than
        // that tree.
        return find(node, [tag](const json& n) { return n.contains("tag") && n["tag"] == tag; });
    }
    std::string textOf(long tag) {
        json t = ui();
        const json* n = byTag(t["views"], tag);
        return n && (*n)["text"].is_string() ? (*n)["text"].get<std::string>() : std::string("<none>");
    }
    Rgb pixel(const std::string& name, double x, double y) {
        // Without an image the result is black, which orange() rejects.
        objc::Strong<UIImage> image = screenshot(name);
        if (!image) return {0, 0, 0};
        // Points become pixels at scale 2: (160, 450) reads pixel (320, 900).
        testsupport::Pixel p = at(image.get(), static_cast<int>(x * 2), static_cast<int>(y * 2));
        return {p.r / 255.0, p.g / 255.0, p.b / 255.0};
    }
    pid_t appPid() {
        std::ifstream in(root_ + "/var/run/apps/" + kApp + ".pid");
        // Stays 0 when the pid file is missing. Rule that out before kill(pid, 0): pid 0 means the
        // caller's own process group, so the call would succeed without any app.
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
};

TEST_F(Apps, IconTapOpensTheAppWhichTakesTouchesTextAndKeysWhileBannersStayOnTop) {
    ok({"boot", "--no-extension", "--hold-banners"});
    // The icon-only bundle does nothing.
    ok({"tap", std::to_string(kIconOnlyX), std::to_string(kIconOnlyY)});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_EQ(status("apps"), "0");

    ok({"tap", std::to_string(kTestAppX), std::to_string(kTestAppY)});
    settle();
    EXPECT_EQ(status("front"), kApp);
    pid_t pid = appPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    EXPECT_TRUE(orange(pixel("app", 160, 450)));

    json tree = ui();
    ASSERT_TRUE(tree.is_object());
    EXPECT_EQ(tree["front"], kApp);
    EXPECT_EQ(tree["alert"], nullptr);
    EXPECT_EQ(tree["keyboard"], false);
    ASSERT_EQ(tree["views"].size(), 1u);
    EXPECT_EQ(tree["views"][0]["class"], "UIWindow");
    const json* count = byTag(tree["views"], 2);
    ASSERT_TRUE(count);
    EXPECT_EQ((*count)["class"], "UILabel");
    EXPECT_EQ((*count)["text"], "Count: 0");
    EXPECT_EQ((*count)["frame"], json::parse("[20, 120, 280, 40]"));
    EXPECT_EQ((*count)["alpha"], 1);
    for (const char* key : {"hidden", "selected", "highlighted", "enabled", "firstResponder", "subviews"})
        EXPECT_TRUE(count->contains(key)) << key;

    ok({"tap", "--text", "Count: 0"});
    EXPECT_EQ(textOf(2), "Count: 1");

    // A banner over the app, drawn over its pixels, and tapped away without the app seeing it.
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    settle();
    EXPECT_EQ(status("banner"), "1");
    Rgb over = pixel("banner", 200, 40);
    EXPECT_FALSE(orange(over));
    EXPECT_TRUE(orange(pixel("banner-below", 160, 450)));
    ok({"tap", "200", "40"});
    settle();
    EXPECT_EQ(status("banner"), "0");
    EXPECT_EQ(textOf(1), "Background taps: 0");
    // Outside the banner the same tap reaches the app.
    ok({"tap", "200", "90"});
    EXPECT_EQ(textOf(1), "Background taps: 1");

    // Real controls: a tap makes the text field first responder and brings the keyboard up;
    // typed text, a key and a keyboard key tapped by its cap reach it; the switch turns on.
    ok({"tap", "120", "220"});
    settle();
    tree = ui();
    const json* field = byTag(tree["views"], 6);
    ASSERT_TRUE(field);
    EXPECT_EQ((*field)["class"], "UITextField");
    EXPECT_EQ((*field)["firstResponder"], true);
    EXPECT_EQ(tree["keyboard"], true);
    ok({"type", "hello"});
    ok({"key", "backspace"});
    EXPECT_EQ(textOf(6), "hell");
    ok({"tap", "--text", "q"});
    EXPECT_EQ(textOf(6), "hellq");
    EXPECT_EQ((*byTag(ui()["views"], 7))["on"], false);
    ok({"tap", "265", "220"});
    settle();
    tree = ui();
    EXPECT_EQ((*byTag(tree["views"], 7))["on"], true);
    EXPECT_EQ((*byTag(tree["views"], 8))["text"], "Press");
}

TEST_F(Apps, HomeKeepsTheAppRunningAndASecondLaunchBringsItBack) {
    ok({"boot", "--no-extension", "--hold-banners"});
    Result r = devicectl({"launch", kApp});
    ASSERT_EQ(r.code, 0) << r.err;
    settle();
    pid_t pid = appPid();
    EXPECT_EQ(r.out, std::to_string(pid) + "\n");
    ok({"tap", "--text", "Count: 0"});
    ok({"tap", "--text", "Count: 1"});

    ok({"home"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_FALSE(orange(pixel("home", 160, 450)));
    EXPECT_EQ(kill(pid, 0), 0);
    EXPECT_EQ(ui()["front"], "SpringBoard");
    EXPECT_NE(devicectl({"type", "x"}).code, 0);

    ok({"launch", kApp});
    settle();
    EXPECT_EQ(appPid(), pid);
    EXPECT_EQ(textOf(2), "Count: 2");
    EXPECT_TRUE(orange(pixel("back", 160, 450)));

    // A swipe up from the bottom edge goes home too, and the lock screen covers the app.
    ok({"drag", "160", "566", "160", "400"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    // The name under the icon opens the app too.
    ok({"tap", "--text", "TestApp"});
    settle();
    EXPECT_EQ(status("front"), kApp);
    ok({"key", "home"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    ok({"launch", kApp});
    ok({"lock"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_FALSE(orange(pixel("locked", 160, 450)));
}

TEST_F(Apps, ACrashingAppReturnsToTheHomeScreenAndARespringEndsApps) {
    std::string libs = root_ + "/Library/MobileSubstrate/DynamicLibraries";
    fs::create_directories(libs);
    fs::copy_file(std::string(PARLUME_BUILD_DIR) + "/testlibs/SBProbe.dylib", libs + "/SBProbe.dylib");
    fs::copy_file(std::string(PARLUME_SOURCE_DIR) + "/platform/springboard/tests/SBProbe.plist", libs + "/SBProbe.plist");
    ok({"boot", "--no-extension", "--hold-banners"});
    std::string springBoard = status("pid");
    ok({"launch", kApp});
    settle();
    ok({"tap", "--text", "Crash"});
    for (int i = 0; i < 200 && status("apps") != "0"; ++i) usleep(10000);
    EXPECT_EQ(status("apps"), "0");
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_EQ(status("pid"), springBoard);
    EXPECT_FALSE(fs::exists(root_ + "/var/run/apps/" + std::string(kApp) + ".pid"));
    settle();
    EXPECT_FALSE(orange(pixel("crashed", 160, 450)));

    ok({"launch", kApp});
    settle();
    pid_t pid = appPid();
    ASSERT_GT(pid, 0);
    ok({"respring"});
    for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) usleep(10000);
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(status("locked"), "1");
    EXPECT_EQ(status("apps"), "0");
    EXPECT_EQ(status("extensions"), "SBProbe.dylib");
    // The new SpringBoard has measured nothing of apps yet, and shows nothing in its place.
    EXPECT_EQ(status().find("appLaunchMs"), std::string::npos) << status();
    EXPECT_EQ(status().find("appLatencyMedianMs"), std::string::npos) << status();
}

TEST_F(Apps, CommandsFailClearlyWhenTheyCannotBeCarriedOut) {
    struct Case {
        std::vector<std::string> args; // the command
        std::string message;           // part of what it says
    };
    const Case notBooted[] = {
        {{"launch", kApp}, "is not running"},
        {{"home"}, "is not running"},
        {{"type", "x"}, "is not running"},
        {{"ui"}, "is not running"},
        {{"tap", "--text", "Count: 0"}, "is not running"},
    };
    for (const Case& c : notBooted) {
        Result r = devicectl(c.args);
        EXPECT_NE(r.code, 0) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
    }
    ok({"boot", "--no-extension", "--hold-banners"});
    const Case booted[] = {
        {{"launch", "com.example.nothing"}, "no app com.example.nothing is installed"},
        {{"launch", "com.example.icononly"}, "has no program"},
        {{"type", "x"}, "no app is in front"},
        {{"tap", "--text", "Nowhere"}, "no view shows \"Nowhere\""},
        {{"key", "space"}, "key takes"},
    };
    for (const Case& c : booted) {
        Result r = devicectl(c.args);
        EXPECT_NE(r.code, 0) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
    }
    ok({"launch", kApp});
    settle();
    const Case inApp[] = {
        {{"tap", "--text", "Count: 0", "--index", "1"}, "only 1 views"},
        // A view under another is not tapped: the command names what a touch would reach.
        {{"tap", "--text", "Under"}, "is covered: a touch at (85, 340) reaches UIView (10, 324, 150, 32)"},
        // Text with nowhere to go is refused rather than lost.
        {{"type", "x"}, "nothing in com.example.testapp takes typed text"},
        {{"press", "Tab"}, "press takes one character"},
    };
    for (const Case& c : inApp) {
        Result r = devicectl(c.args);
        EXPECT_NE(r.code, 0) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
    }
    EXPECT_EQ(textOf(1), "Background taps: 0");
    EXPECT_NE(devicectl({"--help"}).out.find("tap count of the one touch"), std::string::npos);
    Result r;
    Result tree = devicectl({"ui"});
    EXPECT_EQ(tree.code, 0);
    EXPECT_NE(tree.out.find("front: com.example.testapp"), std::string::npos);
    EXPECT_NE(tree.out.find("    UILabel (20, 120, 280, 40) tag 2 \"Count: 0\""), std::string::npos) << tree.out;
}

// The window's keys: H goes home and L locks while the app is in front, unless one of its
// text inputs is first responder; then the letters are typed into it.
TEST_F(Apps, WindowKeysGoHomeAndLockUnlessATextInputOfTheAppTakesThem) {
    ok({"boot", "--no-extension"});
    ok({"launch", kApp});
    settle();
    ok({"press", "H"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    ok({"launch", kApp});
    settle();
    ok({"press", "L"});
    settle();
    EXPECT_EQ(status("locked"), "1");
    ok({"unlock"});
    settle();
    ASSERT_EQ(status("front"), kApp);

    ok({"tap", "120", "220"}); // the text field
    settle();
    for (const char* key : {"H", "L", "Space", "a"}) ok({"press", key});
    ok({"press", "Backspace"});
    ok({"type", "!"});
    EXPECT_EQ(textOf(6), "hl !");
    EXPECT_EQ(status("front"), kApp);
    EXPECT_EQ(status("locked"), "0");
}

// An app that floods SpringBoard with frames or stops answering slows only itself:
// posts, status and ui are answered meanwhile, and no watchdog restarts SpringBoard.
TEST_F(Apps, AnAppThatFloodsOrSleepsSlowsOnlyItself) {
    ok({"boot", "--no-extension"});
    std::string springBoard = status("pid");
    ok({"launch", kApp});
    settle();
    ok({"tap", "--text", "Sleep"});
    Result tree;
    std::thread asking([&] { tree = devicectl({"ui", "--json"}); });
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "during ui"});
    asking.join();
    ASSERT_EQ(tree.code, 0) << tree.err;
    json t = json::parse(tree.out, nullptr, false);
    EXPECT_EQ(t["front"], kApp);
    EXPECT_EQ(t["unanswered"], kApp);
    ASSERT_EQ(t["views"].size(), 1u);
    EXPECT_TRUE(find(t["views"], ofClass("AppHostView"))) << "SpringBoard's own tree";
    EXPECT_EQ(status("front"), kApp);
    EXPECT_NE(devicectl({"ui"}).out.find("unanswered: com.example.testapp"), std::string::npos);
    Result typed = devicectl({"type", "x"});
    EXPECT_EQ(typed.code, 1);
    EXPECT_NE(typed.err.find("does not answer"), std::string::npos) << typed.err;

    // The sleeper goes; the next one floods.
    ASSERT_EQ(kill(appPid(), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return status("apps") == "0"; }, 30));
    ok({"launch", kApp});
    settle();
    ok({"tap", "--text", "Flood"});
    for (int i = 0; i < 5; ++i) ok({"post", "--app", "com.example.mail", "--title", "Ben", "--message", std::to_string(i)});
    EXPECT_EQ(status("bulletins"), "6");
    EXPECT_EQ(status("pid"), springBoard);
    ok({"ui", "--json"});
    ok({"home"});
    settle();
    EXPECT_EQ(status("front"), "SpringBoard");
    EXPECT_EQ(status("pid"), springBoard);
    EXPECT_EQ(file("/var/log/launchd.log").find("has not turned its main loop"), std::string::npos);
}

// Any tree an app makes comes back whole, however big.
TEST_F(Apps, TheViewTreeOfTenThousandViewsComesBackWhole) {
    std::ofstream(root_ + "/Applications/TestApp.app/views") << 10000;
    ok({"boot", "--no-extension"});
    // Nothing measured yet is left out of status, rather than shown as a placeholder.
    std::string before = status();
    for (const char* key : {"appLatencyMedianMs", "appLatencyP99Ms", "appLaunchMs"})
        EXPECT_EQ(before.find(key), std::string::npos) << before;
    ok({"launch", kApp});
    settle();
    json t = ui();
    ASSERT_TRUE(t.is_object());
    EXPECT_EQ(t["unanswered"], nullptr);
    EXPECT_TRUE(byTag(t["views"], 100 + 9999));
    size_t views = 0;
    find(t["views"], [&](const json&) {
        ++views;
        return false;
    });
    EXPECT_GT(views, 10000u);
    EXPECT_EQ(status("appLaunchMs").find('-'), std::string::npos) << status();
    EXPECT_FALSE(status("appLaunchMs").empty());
}

// A banner covers the status bar while it is on screen: none of the status bar's time
// shows in the strip above it, on the home screen or over an app.
TEST_F(Apps, ABannerHidesTheStatusBarsTimeUntilItHasGone) {
    ok({"boot", "--no-extension"});
    // Light pixels (the clock's white on the dark wallpaper) in the strip above the banner, its top 6 points.
    auto lightPixels = [&](const std::string& name) {
        objc::Strong<UIImage> image = screenshot(name);
        if (!image) return -1;
        return count(image.get(), 240, 0, 400, 12, [](testsupport::Pixel p) { return p.r > 120 && p.g > 120 && p.b > 120; });
    };
    auto clockHidden = [&](const char* host) {
        json t = ui();
        const json* view = find(t["views"], ofClass(host));
        const json* clock =
            view ? find((*view)["subviews"],
                        [](const json& n) {
                            return n.value("class", "") == "UILabel" && n["frame"] == json::parse("[0, 0, 320, 20]");
                        })
                 : nullptr;
        return clock ? (*clock)["hidden"].get<bool>() : false;
    };
    EXPECT_FALSE(clockHidden("HomeScreenView"));
    postMail();
    EXPECT_TRUE(clockHidden("HomeScreenView"));
    EXPECT_EQ(lightPixels("banner"), 0);
    ok({"dismiss"});
    settle();
    EXPECT_FALSE(clockHidden("HomeScreenView"));

    // Over an app (whose tree ui shows) the strip is the app's own orange, without the
    // status bar's darker band or its time.
    ok({"launch", kApp});
    settle();
    auto strip = [&](const std::string& name) {
        objc::Strong<UIImage> image = screenshot(name);
        return image ? mean(image.get(), 0, 0, 640, 12) : testsupport::Pixel{0, 0, 0};
    };
    testsupport::Pixel bar = strip("app");
    EXPECT_LT(bar.r, 230) << "the status bar darkens the app under it";
    postMail("Ben", "Over the app");
    testsupport::Pixel above = strip("app-banner");
    EXPECT_GT(above.r, 245);
    EXPECT_GT(above.g, 115);
    EXPECT_LT(above.g, 140);
    EXPECT_LT(above.b, 15);
}

} // namespace
