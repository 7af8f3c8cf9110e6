// End-to-end: each test boots its own device in a temporary root through devicectl,
// drives it, and looks at screenshots, files and what the probe extension recorded.
#include "platform/foundation/DefaultDeviceRoot.h"
#include "platform/graphics/UIImage.h"
#include "platform/springboard/ControlProtocol.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A devicectl run: its exit status and standard output (its errors are the test's).
using Result = testsupport::CtlResult;

struct Rgb {
    double r, g, b;
};

// A screenshot's pixels, read back by logical point (scale 2).
struct Shot {
    objc::Strong<UIImage> image;
    Rgb at(double x, double y) const {
        int px = static_cast<int>(x * 2), py = static_cast<int>(y * 2);
        const uint8_t* p = image->data() + py * image->bytesPerRow() + px * 4;
        double a = p[3] ? p[3] / 255.0 : 1;
        return {p[0] / 255.0 / a, p[1] / 255.0 / a, p[2] / 255.0 / a};
    }
    // How many pixels in the rectangle (points) satisfy the test.
    template <class F>
    int count(double x0, double y0, double x1, double y1, F test) const {
        int n = 0;
        for (double y = y0; y < y1; y += 0.5)
            for (double x = x0; x < x1; x += 0.5)
                if (test(at(x, y))) ++n;
        return n;
    }
};

bool blueish(Rgb c) { return c.b > 0.8 && c.r < 0.35 && c.g > 0.35 && c.g < 0.65; } // Mail
bool greenish(Rgb c) { return c.g > 0.65 && c.r < 0.35 && c.b < 0.45; }             // Messages
bool greyish(Rgb c) { return std::fabs(c.r - 0.55) < 0.06 && std::fabs(c.g - 0.55) < 0.06 && std::fabs(c.b - 0.55) < 0.06; }
double luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

class Device : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/parlume-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
    }
    void TearDown() override {
        for (const std::string& r : extraRoots_) devicectl({"shutdown"}, r);
        devicectl({"shutdown"});
        std::error_code ec;
        for (const std::string& r : extraRoots_) fs::remove_all(r, ec);
        fs::remove_all(root_, ec);
    }

    Result devicectl(std::vector<std::string> args, const std::string& root = {}) {
        testsupport::RunOptions options;
        options.keepErrors = false;
        return testsupport::runDevicectl(root.empty() ? root_ : root, std::move(args), options);
    }

    // devicectl with standard output and standard error apart.
    using Both = testsupport::CtlResult;
    Both run(std::vector<std::string> args) {
        return testsupport::runProgram(testsupport::buildProgram("devicectl"), std::move(args));
    }
    std::string prefsDir() const { return root_ + "/var/mobile/Library/Preferences/Parlume/"; }

    void ok(std::vector<std::string> args) {
        Result r = devicectl(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.out;
    }

    // Lays out the device's folders and puts the probe into its DynamicLibraries.
    void installProbe(const std::string& root = {}) {
        std::string dir = (root.empty() ? root_ : root) + "/Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(dir);
        fs::copy_file(std::string(PARLUME_BUILD_DIR) + "/testlibs/SBProbe.dylib", dir + "/SBProbe.dylib");
        fs::copy_file(std::string(PARLUME_SOURCE_DIR) + "/platform/springboard/tests/SBProbe.plist", dir + "/SBProbe.plist");
    }

    // Banners stay until dismissed unless told otherwise, so that no test depends on how
    // long a banner stays on a loaded machine.
    void boot(bool holdBanners = true) {
        if (holdBanners) ok({"boot", "--no-extension", "--hold-banners"});
        else ok({"boot", "--no-extension"});
    }

    std::vector<std::string> probe() {
        std::ifstream in(root_ + "/var/log/probe.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    static std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    std::string status(const std::string& key) {
        Result r = devicectl({"status"});
        std::istringstream in(r.out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        return {};
    }

    Shot screenshot(const std::string& name) {
        std::string file = root_ + "/" + name + ".png";
        Result r = devicectl({"screenshot", file});
        EXPECT_EQ(r.code, 0);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Shot s{UIImage::imageWithBytes(bytes)};
        EXPECT_TRUE(s.image);
        if (s.image) {
            EXPECT_EQ(s.image->pixelWidth(), 640);
            EXPECT_EQ(s.image->pixelHeight(), 1136);
        }
        return s;
    }

    std::string root_;                    // this test's device
    std::vector<std::string> extraRoots_; // more devices, shut down as well
};

// Index of an app's position on the home screen: bundles sorted by folder name.
constexpr int kMailIndex = 1; // Calendar, Mail, Messages, Photos, Weather

TEST_F(Device, NewDeviceHasItsLayoutAndSampleApps) {
    boot();
    for (const char* f :
         {"/usr/bin/killall", "/var/run/launchd.pid", "/var/run/SpringBoard.pid", "/Applications/Mail.app/Info.plist",
          "/Applications/Messages.app/Icon@2x.png", "/var/mobile/Library/Preferences/Parlume", "/var/mobile/Media/Photos"})
        EXPECT_TRUE(fs::exists(root_ + f)) << f;
    // Six sample photos, newest last in name order, each of its own colour.
    std::vector<std::array<double, 3>> means;
    std::vector<std::pair<fs::file_time_type, std::string>> photos;
    for (const auto& e : fs::directory_iterator(root_ + "/var/mobile/Media/Photos")) {
        photos.emplace_back(fs::last_write_time(e.path()), e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = UIImage::imageWithBytes(bytes);
        ASSERT_TRUE(image) << e.path();
        std::array<double, 3> sum{};
        size_t n = size_t(image->pixelWidth()) * image->pixelHeight();
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) sum[k] += image->data()[i * 4 + k] / 255.0 / double(n);
        means.push_back(sum);
    }
    ASSERT_EQ(photos.size(), 6u);
    std::sort(photos.begin(), photos.end());
    for (size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(photos[i].second, "IMG_000" + std::to_string(i + 1) + ".PNG");
    for (size_t i = 0; i < means.size(); ++i)
        for (size_t j = i + 1; j < means.size(); ++j) {
            double d = std::hypot(means[i][0] - means[j][0], means[i][1] - means[j][1], means[i][2] - means[j][2]);
            EXPECT_GT(d, 0.2) << i << " and " << j << " look alike";
        }

    std::ifstream plist(root_ + "/Applications/Mail.app/Info.plist");
    std::string text((std::istreambuf_iterator<char>(plist)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<string>com.example.mail</string>"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((root_ + sbcontrol::kSocketPath).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The Mail icon on the home screen, away from its white glyph.
    Shot home = screenshot("home");
    int col = kMailIndex % 4;
    double x = 16 + 76.0 * col + 6, y = 44 + 30;
    EXPECT_TRUE(blueish(home.at(x, y)));
    EXPECT_EQ(status("extensions"), "none");
}

TEST_F(Device, BannerSlidesInWithItsCallsInOrderAndLeaves) {
    installProbe();
    boot();
    Shot before = screenshot("before");
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"wait-idle"});
    Shot shown = screenshot("banner");
    // The banner's icon (Mail blue) and its dark backdrop where the wallpaper was.
    EXPECT_GT(shown.count(20, 18, 44, 42, blueish), 200);
    Rgb was = before.at(200, 60), now = shown.at(200, 60);
    EXPECT_LT(luminance(now), luminance(was) * 0.75) << now.r << "," << now.g << "," << now.b;
    EXPECT_EQ(status("banner"), "1");

    ok({"dismiss"});
    ok({"wait-idle"});
    EXPECT_EQ(status("banner"), "0");
    Shot after = screenshot("after");
    EXPECT_NEAR(luminance(after.at(200, 60)), luminance(was), 0.02);

    std::vector<std::string> order;
    for (const std::string& l : probe()) {
        if (l.rfind("SBBulletinBannerController", 0) == 0 || l.rfind("SBBannerContextView", 0) == 0 ||
            l.rfind("SBDefaultBannerTextView", 0) == 0)
            order.push_back(l);
    }
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(order[0], "SBBulletinBannerController observer:addBulletin:forFeed: observer=BBObserver bulletin=BBBulletin "
                        "section=\"com.example.mail\" title=\"Anna\" message=\"Lunch?\" feed=NSNumber");
    EXPECT_EQ(order[1], "SBBannerContextView setBannerContext:withReplaceReason: context=SBBannerContext "
                        "item=SBBulletinListItem icon=UIImage reason=0");
    EXPECT_EQ(order[2], "SBBannerContextView noteWillAppear self=SBBannerContextView");
    EXPECT_EQ(order[3], "SBBannerContextView _layoutBackdropView backdrop=_UIBackdropView");
    EXPECT_EQ(order[4],
              "SBDefaultBannerTextView layoutSubviews primary=\"Anna\" secondary=\"Lunch?\" alternate=nil date=UILabel");
    EXPECT_EQ(order.back(), "SBBannerContextView noteDidDismissWithReason: reason=1");
    // The lock-screen list heard of the same bulletin.
    EXPECT_EQ(matching(probe(), "SBLockScreenNotificationListController observer:addBulletin:forFeed:").size(), 1u);
}

TEST_F(Device, BannerLeavesByItselfAfterItsStay) {
    installProbe();
    boot(false);
    ok({"post", "--app", "com.example.messages", "--title", "Ben"}); // no message
    ok({"wait-idle"});
    EXPECT_EQ(status("banner"), "1");
    auto start = std::chrono::steady_clock::now();
    while (status("banner") == "1" && std::chrono::steady_clock::now() - start < std::chrono::seconds(50))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double stayed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status("banner"), "0");
    EXPECT_GT(stayed, 3.0);
    auto lines = probe();
    EXPECT_EQ(matching(lines, "SBBannerContextView noteDidDismissWithReason: reason=0").size(), 1u);
    auto adds = matching(lines, "SBBulletinBannerController observer:addBulletin:forFeed:");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_NE(adds[0].find("title=\"Ben\" message=nil"), std::string::npos) << adds[0];
}

TEST_F(Device, LockScreenListsWaitingNotificationsAndScrolls) {
    installProbe();
    boot();
    ok({"lock"});
    const char* apps[] = {"com.example.mail",     "com.example.messages", "com.example.mail",
                          "com.example.messages", "com.example.mail",     "org.nowhere.unknown"};
    for (int i = 0; i < 6; ++i)
        ok({"post", "--app", apps[i], "--title", "Sender " + std::to_string(i), "--message", "Text " + std::to_string(i)});
    ok({"wait-idle"});
    EXPECT_EQ(status("bulletins"), "6");
    EXPECT_EQ(status("banner"), "0"); // no banners while locked
    Shot lock = screenshot("lock");
    // Rows start at y 170, 76 points each, newest first; icons at x 14..38, y +12..+36.
    auto iconBox = [&](int row, auto test) { return lock.count(15, 170 + 76 * row + 13, 37, 170 + 76 * row + 35, test); };
    EXPECT_GT(iconBox(0, greyish), 300); // the unknown app gets the generic icon
    EXPECT_GT(iconBox(1, blueish), 300);
    EXPECT_GT(iconBox(2, greenish), 300);
    // The title text is drawn in white, as the cell class's colour says.
    EXPECT_GT(lock.count(48, 180, 200, 200, [](Rgb c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9; }), 20);

    auto lines = probe();
    auto cells = matching(lines, "SBLockScreenNotificationListView tableView:cellForRowAtIndexPath:");
    ASSERT_FALSE(cells.empty());
    EXPECT_NE(cells.back().find("table=UITableView"), std::string::npos);
    EXPECT_NE(cells.back().find("cell=SBLockScreenNotificationCell content=UIView item=SBBulletinListItem icon=UIImage"),
              std::string::npos)
        << cells.back();
    EXPECT_FALSE(
        matching(lines,
                 "SBLockScreenNotificationCell defaultColorForPrimaryText receiver=SBLockScreenNotificationCell result=UIColor")
            .empty());
    EXPECT_FALSE(
        matching(lines,
                 "SBLockScreenNotificationCell defaultColorForSecondaryText receiver=SBLockScreenNotificationCell result=UIColor")
            .empty());

    ok({"scroll", "200"});
    ok({"wait-idle"});
    Shot scrolled = screenshot("scrolled");
    EXPECT_LT(scrolled.count(15, 183, 37, 205, greyish), 50); // the first row moved away
    auto scrolls = matching(probe(), "SBLockScreenNotificationListView scrollViewDidScroll: scrollView=UITableView");
    EXPECT_FALSE(scrolls.empty());
    // Rows that came into view were asked for: row 5, the oldest, at least.
    bool sawLast = false;
    for (const std::string& l : matching(probe(), "SBLockScreenNotificationListView tableView:cellForRowAtIndexPath:"))
        sawLast |= l.find(" row=5 ") != std::string::npos;
    EXPECT_TRUE(sawLast);

    ok({"unlock"});
    EXPECT_EQ(status("locked"), "0");
}

// Rows that scroll into view are drawn, with SpringBoard alone and with the extension
// (which turns bouncing off from inside the scroll delegate).
TEST_F(Device, LockScreenRowsStayDrawnAfterScrolling) {
    for (bool extension : {false, true}) {
        SCOPED_TRACE(extension ? "with the extension" : "without the extension");
        ok(extension ? std::vector<std::string>{"boot"} : std::vector<std::string>{"boot", "--no-extension"});
        ok({"lock"});
        for (int i = 0; i < 12; ++i) ok({"post", "--app", "com.example.mail", "--title", "Sender " + std::to_string(i)});
        // The list is 330 points high from y 170, rows 76 points: offset 300, then the end (582).
        for (auto [dy, offset, firstWhole] : {std::tuple{300, 300, 4}, std::tuple{1000, 582, 8}}) {
            ok({"scroll", std::to_string(dy)});
            ok({"wait-idle"});
            Shot s = screenshot("scrolled" + std::to_string(dy) + (extension ? "x" : ""));
            for (int row = firstWhole; row < firstWhole + 4 && row < 12; ++row) {
                double top = 170 + 76.0 * row - offset;
                int white = s.count(48, top + 10, 200, top + 30, [](Rgb c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9; });
                EXPECT_GT(white, 20) << "row " << row << " after scroll " << dy;
                EXPECT_GT(s.count(15, top + 13, 37, top + 35, blueish), 300) << "icon of row " << row;
            }
        }
        // The bulletin store keeps them across boots: the second pass starts empty.
        ok({"clear"});
        ok({"shutdown"});
    }
}

TEST_F(Device, NotificationCenterGroupsByAppUnderHeaders) {
    installProbe();
    boot();
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"post", "--app", "com.example.messages", "--title", "Ben", "--message", "On my way"});
    ok({"post", "--app", "com.example.mail", "--title", "Carl", "--message", "Report"});
    ok({"dismiss"});
    ok({"wait-idle"});
    // Only what opening Notification Centre causes.
    std::ofstream(root_ + "/var/log/probe.log", std::ios::trunc).close();
    ok({"nc", "open"});
    ok({"wait-idle"});
    EXPECT_EQ(status("nc"), "1");
    Shot nc = screenshot("nc");
    // A dark sheet over the home screen, where the wallpaper was brighter.
    EXPECT_LT(luminance(nc.at(300, 550)), 0.15);
    // Headers: Today, then Mail (newest first) with its icon, then Messages.
    EXPECT_GT(nc.count(10, 20, 40, 568, blueish), 150);
    EXPECT_GT(nc.count(10, 20, 40, 568, greenish), 150);

    auto lines = probe();
    std::vector<std::string> header;
    for (const std::string& l : lines)
        if (l.rfind("_SBFVibrantTableViewHeaderFooterView", 0) == 0 || l.rfind("SBNotificationCenterHeaderView", 0) == 0)
            header.push_back(l);
    // Each header is made, told about its clear button, laid out once and given its
    // background, in that order; the table lays headers out again afterwards.
    const std::string init = "_SBFVibrantTableViewHeaderFooterView initWithFrame: self=SBNotificationCenterHeaderView "
                             "backdrop=_UIBackdropView height=36";
    const std::string background = "SBNotificationCenterHeaderView setBackgroundView: view=UIView";
    const std::string layout = "SBNotificationCenterHeaderView layoutSubviews";
    std::vector<std::string> setup;
    for (const std::string& l : header) {
        if (setup.size() >= 12) break;
        std::string step = l.rfind(layout, 0) == 0 ? layout : l;
        if (step == layout && !setup.empty() && setup.back() == layout) continue;
        setup.push_back(step);
    }
    const std::vector<std::string> expected = {
        init, "SBNotificationCenterHeaderView setHasClearButton: flag=0", layout, background, // Today
        init, "SBNotificationCenterHeaderView setHasClearButton: flag=1", layout, background, // Mail
        init, "SBNotificationCenterHeaderView setHasClearButton: flag=1", layout, background, // Messages
    };
    EXPECT_EQ(setup, expected);
    EXPECT_FALSE(matching(lines, "SBNotificationCenterHeaderView layoutSubviews icon=UIImageView image=UIImage").empty());

    ok({"nc", "close"});
    ok({"wait-idle"});
    EXPECT_EQ(status("nc"), "0");
    Shot closed = screenshot("closed");
    EXPECT_GT(luminance(closed.at(300, 550)), luminance(nc.at(300, 550)) + 0.05);
}

// A header's clear button: the first tap turns "⊗" into "Clear", the second clears
// that app's notifications from Notification Centre and the lock screen.
TEST_F(Device, NotificationCenterClearButtonAsksThenClearsThatApp) {
    boot();
    ok({"post", "--app", "com.example.mail", "--title", "Anna"});
    ok({"post", "--app", "com.example.mail", "--title", "Carl"});
    ok({"post", "--app", "com.example.messages", "--title", "Ben"});
    ok({"nc", "open"});
    ok({"wait-idle"});
    // Messages, the newest app, has the first app header: y 114 to 150 under Today.
    auto pill = [](const Shot& s) { return s.count(262, 126, 282, 138, [](Rgb c) { return luminance(c) > 0.45; }); };
    Shot before = screenshot("nc-before");
    EXPECT_LT(pill(before), 10);
    ok({"tap", "298", "132"});
    ok({"wait-idle"});
    EXPECT_EQ(status("bulletins"), "3");
    Shot asking = screenshot("nc-asking");
    EXPECT_GT(pill(asking), 100); // the wider, lighter "Clear" pill
    EXPECT_GT(asking.count(14, 170, 60, 190, [](Rgb c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9; }), 20); // Ben's row
    ok({"tap", "285", "132"});
    ok({"wait-idle"});
    EXPECT_EQ(status("bulletins"), "2");
    // Mail moved up into the first app header; its rows are still there.
    Shot after = screenshot("nc-after");
    EXPECT_GT(after.count(10, 114, 40, 150, blueish), 150);
    EXPECT_LT(pill(after), 10);
    ok({"nc", "close"});
    ok({"wait-idle"});
    ok({"lock"});
    ok({"wait-idle"});
    EXPECT_GT(screenshot("lock-after").count(15, 183, 37, 205, blueish), 300); // Mail only on the lock screen
}

// Taps and drags injected through the window do what the commands do.
TEST_F(Device, TheFingerDismissesBannersPullsNotificationCenterAndUnlocks) {
    installProbe();
    boot();
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"wait-idle"});
    ASSERT_EQ(status("banner"), "1");
    ok({"tap", "160", "40"});
    ok({"wait-idle"});
    EXPECT_EQ(status("banner"), "0");
    EXPECT_EQ(matching(probe(), "SBBannerContextView noteDidDismissWithReason: reason=1").size(), 1u);

    // Down from the top edge opens Notification Centre; a drag from lower down does not.
    ok({"drag", "160", "200", "160", "400"});
    EXPECT_EQ(status("nc"), "0");
    ok({"drag", "160", "4", "160", "300"});
    ok({"wait-idle"});
    EXPECT_EQ(status("nc"), "1");
    ok({"drag", "160", "400", "160", "150"});
    ok({"wait-idle"});
    EXPECT_EQ(status("nc"), "0");

    // On the lock screen: a slide to the right, or a double tap, unlocks; a short slide
    // does not, and the lock screen springs back to its place.
    ok({"lock"});
    ok({"wait-idle"});
    Shot locked = screenshot("locked");
    ok({"drag", "40", "530", "120", "530"});
    EXPECT_EQ(status("locked"), "1");
    ok({"wait-idle"});
    Shot back = screenshot("sprung-back");
    for (double x : {20.0, 160.0, 300.0})
        EXPECT_NEAR(luminance(back.at(x, 76)), luminance(locked.at(x, 76)), 0.02) << x; // the clock's row
    ok({"drag", "40", "530", "200", "530"});
    EXPECT_EQ(status("locked"), "0");
    ok({"lock"});
    ok({"tap", "160", "120", "1"});
    EXPECT_EQ(status("locked"), "1");
    ok({"tap", "160", "120", "2"});
    EXPECT_EQ(status("locked"), "0");

    // A vertical drag on a long lock-screen list scrolls it and unlocks nothing.
    ok({"lock"});
    for (int i = 0; i < 6; ++i) ok({"post", "--app", "com.example.messages", "--title", "Ben " + std::to_string(i)});
    std::ofstream(root_ + "/var/log/probe.log", std::ios::trunc).close();
    ok({"drag", "160", "450", "160", "250"});
    ok({"wait-idle"});
    EXPECT_FALSE(matching(probe(), "SBLockScreenNotificationListView scrollViewDidScroll: scrollView=UITableView").empty());
    EXPECT_EQ(status("locked"), "1");
    EXPECT_NE(devicectl({"drag", "1", "2", "3"}).code, 0);
}

TEST_F(Device, RespringRestartsSpringBoardWithItsExtensions) {
    installProbe();
    boot();
    std::string first = status("pid");
    EXPECT_EQ(status("extensions"), "SBProbe.dylib");
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"respring"});
    std::string second = status("pid");
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(status("extensions"), "SBProbe.dylib");
    // A fresh SpringBoard: the probe loaded once per start, the bulletins kept.
    auto loads = matching(probe(), "SBProbe loaded pid=");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], "SBProbe loaded pid=" + first);
    EXPECT_EQ(loads[1], "SBProbe loaded pid=" + second);
    EXPECT_EQ(status("bulletins"), "1");
}

// In a window (SDL's offscreen video driver stands in for a display) the status
// reports the window's own frames, and nothing it has not measured.
TEST_F(Device, StatusInWindowModeReportsTheWindowsFrames) {
    setenv("DISPLAY", ":parlume-none", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Result booted = devicectl({"boot", "--window", "--no-extension"});
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(booted.code, 0);
    EXPECT_EQ(status("bannerLatencyMs"), ""); // no banner yet: not measured, not shown
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ok({"wait-idle"});
    EXPECT_GT(std::atoi(status("frames").c_str()), 2);
    EXPECT_GT(std::atof(status("renderMs").c_str()), 0.0);
    double latency = std::atof(status("bannerLatencyMs").c_str());
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 5000.0);
    std::ifstream in(root_ + "/var/log/SpringBoard.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("drawing offscreen"), std::string::npos) << log; // it really had a window
}

// SpringBoard's log tells what it loaded and what reached it, and nothing a notification says.
TEST_F(Device, SpringBoardLogNamesItsExtensionsAndBulletins) {
    installProbe();
    ok({"boot"});
    ok({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Secret plans"});
    ok({"wait-idle"});
    std::ifstream in(root_ + "/var/log/SpringBoard.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string libs = root_ + "/Library/MobileSubstrate/DynamicLibraries/";
    EXPECT_NE(log.find("substrate: loaded " + libs + "ParlumePro.dylib\n"), std::string::npos) << log;
    EXPECT_NE(log.find("substrate: loaded " + libs + "SBProbe.dylib\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SpringBoard: bulletin 1 from com.example.mail (title 4 bytes, message 12 bytes)\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Secret"), std::string::npos);
    EXPECT_EQ(log.find("ALSA"), std::string::npos);
}

// A device's killall signals only that device's processes.
TEST_F(Device, KillallStaysInsideItsDevice) {
    char tmpl[] = "/tmp/parlume-e2e-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string other = tmpl;
    extraRoots_.push_back(other);
    boot();
    ASSERT_EQ(devicectl({"boot", "--no-extension"}, other).code, 0);
    auto pidOf = [&](const std::string& root) {
        Result r = devicectl({"status"}, root);
        size_t p = r.out.find("pid=");
        return p == std::string::npos ? std::string() : r.out.substr(p + 4, r.out.find('\n', p) - p - 4);
    };
    std::string otherBefore = pidOf(other), mineBefore = pidOf(root_);
    ok({"respring"});
    EXPECT_NE(pidOf(root_), mineBefore);
    EXPECT_EQ(pidOf(other), otherBefore);

    // Unknown names and a stale pid file change nothing and report failure.
    std::string killall = root_ + "/usr/bin/killall";
    EXPECT_NE(std::system((killall + " NoSuchProcess 2>/dev/null").c_str()), 0);
    { std::ofstream(root_ + "/var/run/Stale.pid") << "1\n"; }
    EXPECT_NE(std::system((killall + " Stale 2>/dev/null").c_str()), 0);
}

// Boot installs the app, the extension and killall where the device's links lead inside the root: folders and files linked to the host
// beside the root (by absolute or climbing links) receive nothing.
TEST_F(Device, BootWritesNothingThroughLinksOutOfTheDevice) {
    const std::string outside = root_ + "-outside";
    extraRoots_.push_back(outside); // removed with the test
    for (const char* f : {"/apps", "/libs", "/bin"}) fs::create_directories(outside + f);
    const std::string climb = "../../../../../../../../../../..";
    for (const auto& [at, target] : std::initializer_list<std::pair<const char*, std::string>>{
             {"/Applications", outside + "/apps"},
             {"/Library/MobileSubstrate/DynamicLibraries", climb + outside + "/libs"},
             {"/usr/bin", outside + "/bin"}}) {
        fs::create_directories(fs::path(root_ + at).parent_path());
        fs::create_symlink(target, root_ + at);
    }
    // The device's own folders of those names, where its links lead.
    for (const char* f : {"/apps", "/libs", "/bin"}) fs::create_directories(root_ + outside + f);
    ok({"boot", "--hold-banners"});
    ok({"wait-idle"});
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(outside)) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{outside + "/apps", outside + "/bin", outside + "/libs"}));
    for (const char* f : {"/apps/Parlume.app/Info.plist", "/libs/ParlumePro.dylib", "/libs/ParlumePro.plist", "/bin/killall"})
        EXPECT_TRUE(fs::is_regular_file(root_ + outside + f)) << f;
    EXPECT_EQ(status("extensions"), "ParlumePro.dylib");

    // A new device's sample photos, its photo folder linked to the host.
    const std::string fresh = root_ + "-fresh";
    extraRoots_.push_back(fresh);
    fs::create_directories(outside + "/photos");
    fs::create_directories(fresh + "/var/mobile/Media");
    fs::create_symlink(outside + "/photos", fresh + "/var/mobile/Media/Photos");
    fs::create_directories(fresh + outside + "/photos");
    ASSERT_EQ(devicectl({"boot", "--no-extension"}, fresh).code, 0);
    EXPECT_TRUE(fs::is_empty(outside + "/photos"));
    EXPECT_EQ(std::distance(fs::directory_iterator(fresh + outside + "/photos"), fs::directory_iterator()), 6);
    EXPECT_TRUE(fs::is_regular_file(fresh + "/Applications/Mail.app/Icon@2x.png"));

    // devicectl keeps its locks, pid files and logs in /var/run and /var/log by host path:
    // a device whose folders there are links does not boot, and nothing is written outside.
    for (const char* folder : {"/var/run", "/var/log"}) {
        const std::string linked = root_ + "-linked";
        fs::remove_all(linked);
        extraRoots_.push_back(linked);
        fs::create_directories(linked + "/var");
        fs::create_directories(outside + "/run");
        fs::create_symlink(outside + "/run", linked + folder);
        Both r = run({"--root", linked, "boot", "--no-extension"});
        EXPECT_EQ(r.code, 1) << folder;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(outside + "/run")) << folder;
    }
}

TEST_F(Device, MalformedRequestsGetErrorsAndChangeNothing) {
    boot();
    std::string sock = root_ + sbcontrol::kSocketPath;
    const std::string bad[] = {
        "reboot",
        "post",
        "post - a b",
        "nc maybe",
        "scroll x",
        "screenshot relative.png",
        std::string("post a\x01 b c"),
        "post a%ZZ b c",
        std::string(sbcontrol::kMaxRequestBytes + 100, 'p'),
    };
    for (const std::string& line : bad) {
        auto reply = sbcontrol::roundTrip(sock, line, 5);
        ASSERT_TRUE(reply) << line.substr(0, 40);
        auto parsed = sbcontrol::parseReply(*reply);
        ASSERT_TRUE(parsed);
        EXPECT_FALSE(parsed->ok) << line.substr(0, 40);
    }
    // A peer that connects and says nothing does not block others.
    int idle = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    bool connected = sock.size() < sizeof addr.sun_path && connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    EXPECT_EQ(status("bulletins"), "0");
    EXPECT_EQ(status("locked"), "0");
    auto ping = sbcontrol::roundTrip(sock, "ping", 5);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->rfind("ok ", 0), 0u);
    EXPECT_TRUE(connected);
    close(idle);
    // Something that is not a command at all, through devicectl.
    EXPECT_NE(devicectl({"scroll", "lots"}).code, 0);
}

// The preference folder through devicectl: what each file does, and writes checked as the app checks them.
TEST_F(Device, PrefsExplainsTheFolderAndWritesAsTheAppWould) {
    fs::create_directories(prefsDir());
    { std::ofstream(prefsDir() + "BannerColour.txt") << "ff0000\n"; } // what echo writes
    Both listed = run({"--root", root_, "prefs"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("BannerColour.txt  hex colour  banner background colour\n"
                              "  value: \"ff0000\\n\"\n"
                              "  valid: no, 7 characters where a colour is exactly six hex digits, the last one a line break"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("  extension: banners get a backdrop with no tint colour, since the colour does not parse\n"),
              std::string::npos);
    // Every file is listed, each with its four lines.
    for (const char* f : {"BannerColourAlpha.txt  alpha", "BannerImage.png  picture", "SpeechToggle.txt  marker",
                          "SpeechText.txt  template", "NotificationTodayView.txt  marker"})
        EXPECT_NE(listed.out.find(f), std::string::npos) << f;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1 + 18 * 4);

    Both set = run({"--root", root_, "prefs", "set", "BannerColour", "FF0000"});
    EXPECT_EQ(set.code, 0) << set.err;
    std::ifstream color(prefsDir() + "BannerColour.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(color)), std::istreambuf_iterator<char>()), "ff0000");
    EXPECT_NE(set.out.find("extension: banners are tinted ff0000"), std::string::npos) << set.out;

    struct Refused {
        std::vector<std::string> args;
        const char* reason;
    };
    const Refused refused[] = {
        {{"set", "BannerColourAlpha", "60%"}, "an alpha is a number from 0 to 1"},
        {{"set", "BannerTextColour", "white"}, "a colour is six hex digits"},
        {{"set", "BannerImage", "/nonexistent.png"}, "cannot read /nonexistent.png"},
        {{"set", "NoSuchThing", "1"}, "unknown preference NoSuchThing"},
        {{"set", "BannerColour"}, "prefs set BannerColour.txt needs one VALUE"},
        {{"frob"}, "unknown prefs command frob"},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> args = {"--root", root_, "prefs"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        Both b = run(args);
        EXPECT_NE(b.code, 0) << r.reason;
        EXPECT_EQ(b.err.find(std::string("devicectl: ")), 0u) << b.err;
        EXPECT_NE(b.err.substr(0, b.err.find('\n')).find(r.reason), std::string::npos) << b.err;
    }
    EXPECT_FALSE(fs::exists(prefsDir() + "BannerColourAlpha.txt"));

    // A picture is decoded and stored as PNG; a marker gets its word.
    std::string home = root_ + "/home.png";
    boot();
    ok({"screenshot", home});
    ok({"shutdown"});
    EXPECT_EQ(run({"--root", root_, "prefs", "set", "LockScreenImage.png", home}).code, 0);
    std::ifstream png(prefsDir() + "LockScreenImage.png", std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head.substr(1, 3), "PNG");
    EXPECT_EQ(run({"--root", root_, "prefs", "set", "SpeechToggle", "on"}).code, 0);
    std::ifstream marker(prefsDir() + "SpeechToggle.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>()), "Rip");
    Both unset = run({"--root", root_, "prefs", "unset", "SpeechToggle"});
    EXPECT_EQ(unset.code, 0);
    EXPECT_FALSE(fs::exists(prefsDir() + "SpeechToggle.txt"));
    EXPECT_NE(unset.out.find("extension: nothing is spoken"), std::string::npos) << unset.out;
}

// prefs set refuses what the readers would not read, with one message, and keeps the old file;
// it reads pictures from regular files only, and writes nothing through a link out of the device.
TEST_F(Device, PrefsSetRefusesWhatCannotBeReadBack) {
    fs::create_directories(prefsDir());
    auto file = [&](const std::string& name) {
        std::ifstream in(prefsDir() + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    { std::ofstream(prefsDir() + "BannerColourAlpha.txt") << "0.5"; }
    { std::ofstream(prefsDir() + "SpeechText.txt") << "@Title"; }
    ASSERT_EQ(mkfifo((root_ + "/fifo").c_str(), 0644), 0); // no writer: a blocking open would hang
    { std::ofstream(root_ + "/huge.jpg") << "\xff\xd8\xff"; }
    fs::resize_file(root_ + "/huge.jpg", (40u << 20)); // a sparse 40 MB "JPEG"
    { std::ofstream(prefsDir() + "LockScreenImage.png") << "the old picture"; }

    struct Refused {
        std::vector<std::string> args;
        const char* reason;
        const char* file;
        std::string kept;
    };
    const Refused refused[] = {
        {{"BannerColourAlpha", "1.5"},
         "an alpha is a number from 0 to 1 such as 0.6: 1.5 is outside 0 to 1\n",
         "BannerColourAlpha.txt",
         "0.5"},
        {{"SpeechText", std::string(70000, 'a')},
         "70000 bytes, more than the 65536 bytes a preference text may have",
         "SpeechText.txt",
         "@Title"},
        {{"LockScreenImage", root_ + "/fifo"}, "is not a regular file", "LockScreenImage.png", "the old picture"},
        {{"LockScreenImage", root_ + "/huge.jpg"},
         "is too large: 41943040 bytes, more than the 33554432 bytes",
         "LockScreenImage.png",
         "the old picture"},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> args = {"--root", root_, "prefs", "set"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        Both b = run(args);
        SCOPED_TRACE(b.err);
        EXPECT_EQ(b.code, 1);
        EXPECT_EQ(b.err.rfind("devicectl: ", 0), 0u);
        EXPECT_NE(b.err.find(r.reason), std::string::npos);
        EXPECT_EQ(std::count(b.err.begin(), b.err.end(), '\n'), 1) << "one message";
        EXPECT_EQ(b.err.find("used as it stands"), std::string::npos);
        EXPECT_EQ(file(r.file), r.kept);
    }

    // The folder and the template lead out of the device: nothing is written there or read from there.
    const std::string outside = root_ + "-outside";
    fs::create_directories(outside);
    { std::ofstream(outside + "/secret.txt") << "host secret"; }
    fs::remove(prefsDir() + "SpeechText.txt");
    fs::create_symlink(outside + "/secret.txt", prefsDir() + "SpeechText.txt");
    Both listed = run({"--root", root_, "prefs"});
    EXPECT_EQ(listed.out.find("host secret"), std::string::npos) << listed.out;
    fs::remove_all(prefsDir());
    fs::create_symlink(outside, root_ + "/var/mobile/Library/Preferences/Parlume");
    Both set = run({"--root", root_, "prefs", "set", "BannerColour", "ff0000"});
    EXPECT_EQ(set.code, 1) << set.out;
    EXPECT_FALSE(fs::exists(outside + "/BannerColour.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    fs::remove_all(outside);
}

// What a new user meets first: reasons for usage errors, help, a device that is not running.
TEST_F(Device, UsageErrorsSayWhyAndHelpGoesToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"boot", "--windwo"}, "devicectl: unknown option --windwo"},
        {{"post", "--title", "x"}, "devicectl: post needs --app ID"},
        {{"post", "--app"}, "devicectl: --app needs a value"},
        {{"scroll", "lots"}, "devicectl: scroll: lots is not a number"},
        {{"tap", "1"}, "devicectl: tap needs X Y [COUNT]"},
        {{"nc", "maybe"}, "devicectl: nc needs open or close, not maybe"},
        {{"lock", "now"}, "devicectl: lock takes no arguments"},
        {{"ui", "tree"}, "devicectl: unexpected argument tree"},
        {{"launch"}, "devicectl: launch needs BUNDLE_ID"},
        {{"tap", "--text", "OK", "--index", "first"}, "devicectl: --index needs a whole number"},
        {{"reboot"}, "devicectl: unknown command reboot"},
        {{}, "devicectl: no command given"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--root", root_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Both b = run(args);
        EXPECT_EQ(b.code, 2) << c.reason;
        EXPECT_EQ(b.err.substr(0, b.err.find('\n')), c.reason);
        EXPECT_NE(b.err.find("usage: devicectl"), std::string::npos);
        EXPECT_TRUE(b.out.empty());
    }
    // Arguments are checked before anything connects: the device is not running.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"status"}, {"lock"}, {"scroll", "10"}, {"wait-idle"}, {"respring"}}) {
        args.insert(args.begin(), {"--root", root_});
        Both b = run(args);
        EXPECT_EQ(b.code, 1);
        EXPECT_EQ(b.err,
                  "devicectl: the device at " + root_ + " is not running; start it with: devicectl --root " + root_ + " boot\n");
    }
    for (const char* program : {"devicectl", "SpringBoard", "render_sample", "make-sample-apps", "demo"}) {
        std::string exe = std::string(PARLUME_BUILD_DIR) + "/bin/" + program;
        if (!fs::exists(exe)) continue;
        SCOPED_TRACE(program);
        testsupport::RunOptions inRoot;
        inRoot.folder = root_;
        testsupport::CtlResult help = testsupport::runProgram("timeout", {"20", exe, "--help"}, inRoot);
        EXPECT_EQ(help.code, 0);
        const std::string& text = help.out;
        EXPECT_EQ(text.rfind("usage: ", 0), 0u) << text;
        EXPECT_FALSE(fs::exists(root_ + "/--help"));
    }
}

// Without --root, devicectl finds the device where the platform does: an absolute
// XDG_DATA_HOME, else the home folder (HOME, else the password database's); a relative
// XDG_DATA_HOME is ignored.
TEST_F(Device, WithoutARootDevicectlUsesThePlatformsDefaultRoot) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw && pw->pw_dir);
    std::string account = std::string(pw->pw_dir) == "/" ? "" : pw->pw_dir;
    // This process's own settings, restored at the end.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    struct Case {
        std::vector<std::string> environment;
        std::string root;
    };
    const Case cases[] = {
        {{"XDG_DATA_HOME=" + root_ + "/xdg", "HOME=" + root_ + "/home"}, root_ + "/xdg/parlume/device"},
        {{"XDG_DATA_HOME=relative/data", "HOME=" + root_ + "/home"}, root_ + "/home/.local/share/parlume/device"},
        {{"XDG_DATA_HOME=", "HOME=" + root_ + "/home/"}, root_ + "/home/.local/share/parlume/device"},
        {{"XDG_DATA_HOME", "HOME"}, account + "/.local/share/parlume/device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment[0] + " " + c.environment[1]);
        testsupport::RunOptions options;
        options.environment = c.environment;
        options.environment.push_back("PARLUME_DEVICE_ROOT");
        // The platform's own rule, in the same environment, agrees.
        for (const std::string& e : c.environment) {
            size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        std::string platform = device::defaultDeviceRoot();
        Both b = testsupport::runProgram(testsupport::buildProgram("devicectl"), {"status"}, options);
        for (const std::string& e : c.environment) unsetenv(e.substr(0, e.find('=')).c_str());
        EXPECT_EQ(platform, c.root);
        EXPECT_EQ(b.code, 1);
        EXPECT_EQ(b.err, "devicectl: the device at " + c.root + " is not running; start it with: devicectl --root " + c.root +
                             " boot\n");
    }
    for (const auto& [name, value] : saved)
        if (value) setenv(name.c_str(), value->c_str(), 1);
}

// The commands that need pictures, speech or the store load devicectl's media module from
// the library folder beside the program's or else from the program's own folder; without
// it they say so, and the other commands work as ever.
TEST_F(Device, TheMediaModuleIsFoundInTheLibraryFolderOrBesideTheProgram) {
    const std::string build = PARLUME_BUILD_DIR;
    struct Layout {
        const char* name;
        const char* program;
        const char* module;
    };
    const Layout layouts[] = {
        {"library folder", "bin/devicectl", "lib/devicectl_media.so"},
        {"beside the program", "tools/devicectl", "tools/devicectl_media.so"},
        {"no module", "bin/devicectl", nullptr},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        fs::path dir = root_ + "/install-" + std::to_string(&l - layouts);
        fs::create_directories((dir / l.program).parent_path());
        fs::copy_file(build + "/bin/devicectl", dir / l.program);
        if (l.module) {
            fs::create_directories((dir / l.module).parent_path());
            fs::copy_file(build + "/lib/devicectl_media.so", dir / l.module);
        }
        std::string device = (dir / "device").string();
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--root", device});
            return testsupport::runProgram((dir / l.program).string(), std::move(args));
        };
        Both status = run({"status"});
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(status.err, "devicectl: the device at " + device + " is not running; start it with: devicectl --root " +
                                  device + " boot\n");
        Both set = run({"prefs", "set", "BannerColour", "ff0000"});
        Both spoken = run({"spoken"});
        if (l.module) {
            EXPECT_EQ(set.code, 0) << set.err;
            EXPECT_EQ(set.out.rfind("BannerColour.txt  hex colour", 0), 0u) << set.out;
            EXPECT_EQ(spoken.code, 0) << spoken.err;
            EXPECT_EQ(spoken.out, "");
        } else {
            for (const Both& b : {set, spoken}) {
                EXPECT_EQ(b.code, 1);
                EXPECT_EQ(b.err.rfind("devicectl: cannot load devicectl_media.so:", 0), 0u) << b.err;
                EXPECT_TRUE(b.out.empty());
            }
            EXPECT_FALSE(fs::exists(device + "/var/mobile/Library/Preferences/Parlume/BannerColour.txt"));
        }
    }
}

// The journal's sentences come out whole, one a line, whatever bytes they hold.
TEST_F(Device, SpokenPrintsEachSentenceWholeAndEscaped) {
    fs::create_directories(root_ + "/var/log");
    {
        std::ofstream j(root_ + "/var/log/speech.jsonl");
        j << R"({"text":"Mail\u0000says\nhi\\ there \u00e9","rate":0.5,"time":100})"
          << "\n";
        j << R"({"text":"second","rate":0.5,"time":200})"
          << "\n";
        j << R"({"text":"\u001b[2J\u009b31mred\u0007","rate":0.5,"time":100})"
          << "\n";
    }
    Both b = run({"--root", root_, "spoken"});
    EXPECT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(b.out, "Mail\\0says\\nhi\\\\ there \u00e9\nsecond\n\\x1b[2J\\u009b31mred\\x07\n");
    // This run's sentences only, as run.sh lists them.
    EXPECT_EQ(run({"--root", root_, "spoken", "--since", "150"}).out, "second\n");
    EXPECT_EQ(run({"--root", root_, "spoken", "--since", "soon"}).code, 2);
}

TEST_F(Device, ShutdownStopsEverything) {
    boot();
    std::string pid = status("pid");
    ASSERT_FALSE(pid.empty());
    ok({"shutdown"});
    EXPECT_FALSE(fs::exists(root_ + "/var/run/launchd.pid"));
    EXPECT_FALSE(fs::exists(root_ + "/var/run/SpringBoard.pid"));
    EXPECT_FALSE(fs::exists(root_ + sbcontrol::kSocketPath));
    EXPECT_NE(kill(std::stoi(pid), 0), 0);
    EXPECT_NE(devicectl({"status"}).code, 0);
    // The device boots again from the same folder.
    boot();
    EXPECT_FALSE(status("pid").empty());
}

} // namespace
