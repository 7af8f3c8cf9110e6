// The notification server end to end: each test starts a private session bus and a
// device whose SpringBoard serves org.freedesktop.Notifications on it, then posts
// through notify-send and through direct calls.
#include "platform/graphics/Canvas.h"
#include "platform/springboard/BulletinStore.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// posix_spawnp takes the child's environment as an argument. Passing this one hands on what SetUp
// puts in with setenv, including the address of the private bus.
extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    int code = -1;   // exit status
    std::string out; // standard output
    std::string err; // standard error
};

// A program's output and status; stderr goes to a file beside the test's folder.
Outcome run(const std::string& exe, std::vector<std::string> args, const std::string& scratch) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    std::string errFile = scratch + "/.stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    Outcome r;
    if (rc != 0) {
        close(out[0]);
        return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

bool onPath(const char* program) {
    // Looks in three fixed folders without reading PATH. Tests whose program is not found there
    // skip themselves.
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

void writeSquare(const std::string& path, double points, double r, double g, double b) {
    fs::create_directories(fs::path(path).parent_path());
    // The canvas has two pixels to a point, so 12 points make the 24-pixel icon and 32 points the
    // 64-pixel one.
    Canvas c(points, points, 2);
    c.clear();
    c.fillRect(CGRectMake(0, 0, points, points), UIColor::colorWithRed(r, g, b, 1));
    ASSERT_TRUE(c.writePNG(path));
}

// A signal seen on the bus.
struct Signal {
    std::string member;  // NotificationClosed or ActionInvoked
    uint32_t id = 0;     // the notification
    uint32_t reason = 0; // NotificationClosed's reason
    std::string key;     // ActionInvoked's action
};

// What a Notify call carries in its hints.
struct Hints {
    const char* desktopEntry = nullptr;  // desktop-entry, when set
    int urgency = -1;                    // urgency byte, when >= 0 (may be out of range)
    std::vector<uint8_t> image;          // image-data pixels (RGB), when non-empty
    int imageWidth = 0, imageHeight = 0; // its size
};

class NotificationServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps.sh installs it)";
        char tmpl[] = "/tmp/parlume-dbus-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        root_ = dir_ + "/device";
        bus_ = std::make_unique<testsupport::SessionBus>(dir_);
        ASSERT_TRUE(bus_->spawned()) << "dbus-daemon did not start";
        ASSERT_FALSE(bus_->address().empty()) << "the private bus did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        // The desktop's folders are the test's own: an icon theme with one icon, a desktop file.
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir_ + "/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("PARLUME_NO_AUDIO", "1", 1);
        unsetenv("PARLUME_NOTIFICATION_SERVER");
        fs::create_directories(dir_ + "/share/icons/hicolor");
        std::ofstream(dir_ + "/share/icons/hicolor/index.theme")
            << "[Icon Theme]\nName=Hicolor\nDirectories=24x24/apps,64x64/apps\n\n"
               "[24x24/apps]\nSize=24\nType=Threshold\n\n[64x64/apps]\nSize=64\nType=Threshold\n";
        // The size nearest the banner's wins: green, never the small red one.
        writeSquare(dir_ + "/share/icons/hicolor/24x24/apps/parlume-test-mail.png", 12, 1, 0, 0);
        writeSquare(dir_ + "/share/icons/hicolor/64x64/apps/parlume-test-mail.png", 32, 0, 0.8, 0);
        fs::create_directories(dir_ + "/share/applications");
        std::ofstream(dir_ + "/share/applications/org.example.Chat.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example Chat\nIcon=parlume-test-mail\n";
        ASSERT_EQ(sd_bus_open_user(&client_), 0);
        ASSERT_GE(sd_bus_match_signal(client_, nullptr, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", nullptr, &NotificationServerTest::onSignal, this),
                  0);
    }
    void TearDown() override {
        if (dir_.empty()) return; // skipped before anything started
        if (client_) sd_bus_flush_close_unref(client_);
        for (const std::string& r : {root_, root_ + "2"})
            if (fs::exists(r)) devicectl({"shutdown"}, r);
        bus_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    Outcome devicectl(std::vector<std::string> args, const std::string& root = {}) {
        args.insert(args.begin(), {"--root", root.empty() ? root_ : root});
        return run(std::string(PARLUME_BUILD_DIR) + "/bin/devicectl", args, dir_);
    }
    // Banners stay until dismissed (unless extra asks otherwise by leaving holdBanners off),
    // so that no check depends on how long a banner stays on a loaded machine.
    void boot(std::vector<std::string> extra = {}, bool holdBanners = true) {
        std::vector<std::string> args = {"boot", "--notification-server"};
        if (holdBanners) args.push_back("--hold-banners");
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome r = devicectl(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        ASSERT_NE(r.out.find("notification server: serving"), std::string::npos) << r.out << r.err;
    }
    std::string status(const std::string& root = {}) { return devicectl({"status"}, root).out; }
    void waitIdle() { ASSERT_EQ(devicectl({"wait-idle"}).code, 0); }
    int bulletins() {
        std::string s = status();
        size_t at = s.find("bulletins=");
        return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 10);
    }

    // Runs from within sd_bus_process on the test's own thread, so signals_ needs no lock.
    // Returning 0 lets other handlers see the message as well.
    static int onSignal(sd_bus_message* m, void* self, sd_bus_error*) {
        Signal s;
        s.member = sd_bus_message_get_member(m);
        if (s.member == "NotificationClosed") sd_bus_message_read(m, "uu", &s.id, &s.reason);
        else if (s.member == "ActionInvoked") {
            const char* key = nullptr;
            sd_bus_message_read(m, "us", &s.id, &key);
            s.key = key ? key : "";
        }
        static_cast<NotificationServerTest*>(self)->signals_.push_back(s);
        return 0;
    }
    // Pumps the client until a signal of that member and id arrives; its copy.
    std::optional<Signal> waitSignal(const std::string& member, uint32_t id, double seconds) {
        // Looks through everything received so far before pumping, so a signal that came in during
        // an earlier wait is still found. Nothing is taken out of signals_, and a second wait for
        // the same member and id returns the first match again. Where a test expects no signal,
        // the whole time passes.
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            for (const Signal& s : signals_)
                if (s.member == member && s.id == id) return s;
            // A positive result means that something was handled and more may be queued, so the
            // loop looks again before sleeping.
            if (sd_bus_process(client_, nullptr) > 0) continue;
            // The limit is in microseconds, so the deadline is checked at least every 50
            // milliseconds while the bus is quiet.
            sd_bus_wait(client_, 50000);
        }
        return std::nullopt;
    }

    // Notify; the id, or 0 with the error's name in *errorName.
    uint32_t notify(const char* app, uint32_t replaces, const char* icon, const char* summary, const char* body,
                    std::vector<const char*> actions = {}, const Hints& hints = {}, std::string* errorName = nullptr,
                    sd_bus* from = nullptr) {
        sd_bus* bus = from ? from : client_;
        sd_bus_message* m = nullptr;
        sd_bus_message_new_method_call(bus, &m, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
        sd_bus_message_append(m, "susss", app, replaces, icon, summary, body);
        sd_bus_message_open_container(m, 'a', "s");
        for (const char* a : actions) sd_bus_message_append(m, "s", a);
        sd_bus_message_close_container(m);
        sd_bus_message_open_container(m, 'a', "{sv}");
        if (hints.desktopEntry) sd_bus_message_append(m, "{sv}", "desktop-entry", "s", hints.desktopEntry);
        if (hints.urgency >= 0) sd_bus_message_append(m, "{sv}", "urgency", "y", static_cast<uint8_t>(hints.urgency));
        if (!hints.image.empty()) {
            sd_bus_message_open_container(m, 'e', "sv");
            sd_bus_message_append(m, "s", "image-data");
            sd_bus_message_open_container(m, 'v', "(iiibiiay)");
            sd_bus_message_open_container(m, 'r', "iiibiiay");
            sd_bus_message_append(m, "iiibii", hints.imageWidth, hints.imageHeight, hints.imageWidth * 3, 0, 8, 3);
            sd_bus_message_append_array(m, 'y', hints.image.data(), hints.image.size());
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
        }
        sd_bus_message_close_container(m);
        sd_bus_message_append(m, "i", -1);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        uint32_t id = 0;
        if (sd_bus_call(bus, m, 5000000, &error, &reply) >= 0) sd_bus_message_read(reply, "u", &id);
        else if (errorName) *errorName = error.name ? error.name : "?";
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(m);
        return id;
    }
    bool closeNotification(uint32_t id, sd_bus* from = nullptr, std::string* errorName = nullptr) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_call_method(from ? from : client_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                   "org.freedesktop.Notifications", "CloseNotification", &error, nullptr, "u", id);
        if (r < 0 && errorName) *errorName = error.name ? error.name : "?";
        sd_bus_error_free(&error);
        return r >= 0;
    }
    // The bulletins the device keeps across restarts, as SpringBoard would read them back.
    std::vector<StoredBulletin> stored() {
        std::ifstream in(root_ + BulletinStore::kPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return readStoredBulletins(text);
    }
    static const StoredBulletin* storedWith(const std::vector<StoredBulletin>& all, long id) {
        for (const StoredBulletin& b : all)
            if (b.id == id) return &b;
        return nullptr;
    }
    // The folders under the device's /Applications written for desktop programs.
    std::vector<std::string> desktopBundles() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root_ + "/Applications"))
            if (e.path().filename().string().rfind("desktop-", 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
    std::string desktopBundle(const std::string& prefix) {
        for (const std::string& b : desktopBundles())
            if (b.rfind("desktop-" + prefix + "-", 0) == 0) return root_ + "/Applications/" + b;
        return {};
    }
    objc::Strong<UIImage> screenshot(const std::string& root = {}) {
        std::string file = dir_ + "/shot.png";
        EXPECT_EQ(devicectl({"screenshot", file}, root).code, 0);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return UIImage::imageWithBytes(bytes);
    }
    // The screenshot's share of pixels in the banner's icon (points 22..42 both ways) that are the theme's green.
    double greenInBannerIcon() {
        auto img = screenshot();
        if (!img) return 0;
        int green = 0, all = 0;
        for (int y = 22 * 2; y < 40 * 2; ++y)
            for (int x = 22 * 2; x < 42 * 2; ++x) {
                const uint8_t* p = img->data() + y * img->bytesPerRow() + x * 4;
                ++all;
                if (p[1] > 150 && p[0] < 60 && p[2] < 60) ++green;
            }
        return static_cast<double>(green) / all;
    }

    std::string dir_;                              // the test's folder: bus socket, desktop folders, device
    std::string root_;                             // the device
    std::unique_ptr<testsupport::SessionBus> bus_; // the private bus
    sd_bus* client_ = nullptr;                     // the test's own connection
    std::vector<Signal> signals_;                  // seen so far
};

TEST_F(NotificationServerTest, NotifySendPostsABannerWithTheProgramsNameAndIconAndIsSpoken) {
    if (!onPath("notify-send")) GTEST_SKIP() << "notify-send is not installed (scripts/deps.sh installs libnotify-bin)";
    ASSERT_EQ(devicectl({"prefs", "set", "SpeechToggle", "on"}).code, 0);
    boot();
    Outcome sent =
        run("notify-send", {"-a", "Desktop Mail", "-i", "parlume-test-mail", "Anna", "<b>Lunch</b> at noon &amp; later"}, dir_);
    ASSERT_EQ(sent.code, 0) << sent.err;
    waitIdle();
    EXPECT_EQ(bulletins(), 1);
    EXPECT_NE(status().find("banner=1"), std::string::npos);
    EXPECT_GT(greenInBannerIcon(), 0.5) << "the banner shows the theme's icon at the size nearest its own";
    std::string spoken = devicectl({"spoken"}).out;
    EXPECT_NE(spoken.find("New Desktop Mail notification from: Anna, Lunch at noon & later."), std::string::npos) << spoken;
    // The program is an app of the device while it runs, and only then.
    bool bundle = false;
    for (const auto& e : fs::directory_iterator(root_ + "/Applications"))
        if (e.path().filename().string().rfind("desktop-Desktop_Mail", 0) == 0) bundle = true;
    EXPECT_TRUE(bundle);
    // Notification Centre's header names the program as it names an app called so: the same text, pixel for pixel.
    std::string other = root_ + "2";
    ASSERT_EQ(devicectl({"boot", "--no-extension"}, other).code, 0);
    ASSERT_EQ(devicectl({"post", "--app", "Desktop Mail", "--title", "Anna", "--message", "Lunch at noon & later"}, other).code,
              0);
    for (const std::string& r : {root_, other}) {
        ASSERT_EQ(devicectl({"dismiss"}, r).code, 0);
        ASSERT_EQ(devicectl({"nc", "open"}, r).code, 0);
        ASSERT_EQ(devicectl({"wait-idle"}, r).code, 0);
    }
    auto ours = screenshot(), theirs = screenshot(other);
    ASSERT_TRUE(ours && theirs);
    int differing = 0, inked = 0;
    for (int y = 120 * 2; y < 146 * 2; ++y)
        for (int x = 40 * 2; x < 200 * 2; ++x) {
            const uint8_t* a = ours->data() + y * ours->bytesPerRow() + x * 4;
            const uint8_t* b = theirs->data() + y * theirs->bytesPerRow() + x * 4;
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++differing;
            if (a[0] > 230 && a[1] > 230 && a[2] > 230) ++inked;
        }
    EXPECT_GT(inked, 300) << "the header shows a name";
    EXPECT_LT(differing, 20) << "and it is the program's";

    ASSERT_EQ(devicectl({"respring"}).code, 0);
    for (const auto& e : fs::directory_iterator(root_ + "/Applications"))
        EXPECT_NE(e.path().filename().string().rfind("desktop-", 0), 0u) << e.path();
}

TEST_F(NotificationServerTest, DirectCallsPostReplaceAndCloseWithTheirSignals) {
    boot();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ASSERT_GE(sd_bus_call_method(client_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "GetServerInformation", &error, &reply, ""),
              0);
    const char *name, *vendor, *version, *protocolVersion;
    ASSERT_GE(sd_bus_message_read(reply, "ssss", &name, &vendor, &version, &protocolVersion), 0);
    EXPECT_STREQ(name, "Parlume");
    EXPECT_STREQ(protocolVersion, "1.2");
    reply = sd_bus_message_unref(reply);
    ASSERT_GE(sd_bus_call_method(client_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "GetCapabilities", &error, &reply, ""),
              0);
    char** caps = nullptr;
    ASSERT_GE(sd_bus_message_read_strv(reply, &caps), 0);
    std::vector<std::string> got;
    for (char** c = caps; c && *c; ++c) {
        got.push_back(*c);
        free(*c);
    }
    free(caps);
    reply = sd_bus_message_unref(reply);
    EXPECT_EQ(got, (std::vector<std::string>{"body", "body-markup", "actions", "persistence", "icon-static"}));

    // The desktop file names the program and its icon; the image-data hint overrides the icon.
    Hints chat;
    chat.desktopEntry = "org.example.Chat";
    uint32_t id = notify("", 0, "", "Ben", "On my way", {"default", "Open"}, chat);
    ASSERT_NE(id, 0u);
    waitIdle();
    EXPECT_GT(greenInBannerIcon(), 0.5);
    EXPECT_EQ(notify("", id, "", "Ben", "Here now", {}, chat), id);
    EXPECT_EQ(bulletins(), 1) << "a replacement updates its bulletin in place";

    // Sweeping the banner away closes it as dismissed; the row stays until CloseNotification.
    ASSERT_EQ(devicectl({"dismiss"}).code, 0);
    auto dismissed = waitSignal("NotificationClosed", id, 5);
    ASSERT_TRUE(dismissed);
    EXPECT_EQ(dismissed->reason, 2u);
    EXPECT_EQ(bulletins(), 1);
    EXPECT_TRUE(closeNotification(id));
    EXPECT_EQ(bulletins(), 0);

    Hints picture;
    picture.image.assign(40 * 40 * 3, 0);
    for (size_t i = 1; i < picture.image.size(); i += 3) picture.image[i] = 220;
    picture.imageWidth = picture.imageHeight = 40;
    uint32_t second = notify("Camera", 0, "", "Photo", "Saved", {}, picture);
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, id);
    EXPECT_TRUE(closeNotification(second));
    auto closed = waitSignal("NotificationClosed", second, 5);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, 3u);
}

TEST_F(NotificationServerTest, ABannerLeftToItsTimeExpires) {
    boot({}, false);
    uint32_t id = notify("Clock", 0, "", "Alarm", "7:00");
    ASSERT_NE(id, 0u);
    // However long the banner takes to come and go on a loaded machine.
    auto expired = waitSignal("NotificationClosed", id, 50);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->reason, 1u);
    EXPECT_EQ(bulletins(), 1) << "it stays listed on the lock screen";
}

// The protocol gives ids no owner: a client reaches only what its own application posted
// over the bus. Anything else is a new notification to replace_id, and an error to close.
TEST_F(NotificationServerTest, ClientsReplaceAndCloseOnlyTheirOwnApplicationsNotifications) {
    boot();
    Outcome posted = devicectl({"post", "--app", "com.example.mail", "--title", "Anna", "--message", "Lunch?"});
    ASSERT_EQ(posted.code, 0);
    const uint32_t mail = static_cast<uint32_t>(std::stoul(posted.out));
    const uint32_t chat = notify("Chat", 0, "", "Ben", "On my way");
    ASSERT_NE(chat, 0u);
    sd_bus* other = nullptr; // another process of the desktop
    ASSERT_EQ(sd_bus_open_user(&other), 0);
    constexpr uint32_t kNever = 999999; // an id no one was given

    struct Case {
        const char* what;
        const char* app;
        uint32_t replaces;
        bool inPlace; // the same id comes back and the texts change there
    } cases[] = {
        {"a device app's bulletin", "Bank", mail, false},
        {"another application's notification", "Bank", chat, false},
        {"no notification at all", "Chat", kNever, false},
        {"its own application's, from another process", "Chat", chat, true},
    };
    int expected = 2;
    for (const Case& c : cases) {
        std::string title = std::string("Your account is locked: ") + c.what;
        uint32_t id = notify(c.app, c.replaces, "", title.c_str(), "now", {}, {}, nullptr, other);
        ASSERT_NE(id, 0u) << c.what;
        EXPECT_EQ(id == c.replaces, c.inPlace) << c.what;
        if (!c.inPlace) ++expected;
        waitIdle();
        EXPECT_EQ(bulletins(), expected) << c.what;
        auto kept = stored();
        const StoredBulletin* b = storedWith(kept, id);
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->title, sbcontrol::Field{title}) << c.what;
    }
    auto kept = stored();
    ASSERT_TRUE(storedWith(kept, mail));
    EXPECT_EQ(storedWith(kept, mail)->title, sbcontrol::Field{"Anna"}) << "Mail's row keeps its texts";

    // Closing: what the sender's applications did not post, or nothing, is an error and stays.
    uint32_t bank = notify("Bank", 0, "", "Bank", "statement", {}, {}, nullptr, other);
    ASSERT_NE(bank, 0u);
    ++expected;
    struct Close {
        const char* what;
        uint32_t id;
        sd_bus* from;
        bool closes;
    } closes[] = {
        {"a device app's bulletin", mail, other, false},
        {"another process's application it never posted as", bank, client_, false},
        {"an id that was never given", kNever, other, false},
        {"its own application's, posted by another process", chat, other, true},
    };
    for (const Close& c : closes) {
        std::string error;
        EXPECT_EQ(closeNotification(c.id, c.from, &error), c.closes) << c.what;
        if (!c.closes) { EXPECT_EQ(error, "org.freedesktop.Notifications.Error.NoSuchNotification") << c.what; }
        if (c.closes) --expected;
        waitIdle();
        EXPECT_EQ(bulletins(), expected) << c.what;
        EXPECT_EQ(storedWith(stored(), c.id) != nullptr, !c.closes && c.id != kNever) << c.what;
    }
    std::string error;
    EXPECT_FALSE(closeNotification(chat, other, &error)) << "closed already";
    sd_bus_flush_close_unref(other);
}

// What a client took away or changed stays so when SpringBoard dies and comes back.
TEST_F(NotificationServerTest, ClosesAndReplacementsOutliveAKilledSpringBoard) {
    boot();
    uint32_t first = notify("Chat", 0, "", "Ann", "first words");
    uint32_t second = notify("Chat", 0, "", "Ben", "second words");
    uint32_t third = notify("Chat", 0, "", "Cat", "third words");
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(closeNotification(first));
    ASSERT_EQ(notify("Chat", second, "", "Ben again", "changed words"), second);
    waitIdle();
    auto shown = [&] {
        // The lock screen's rows, top to bottom: each one's title and message.
        Outcome ui = devicectl({"ui", "--json"});
        EXPECT_EQ(ui.code, 0);
        std::vector<std::string> rows;
        std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& n, bool inCell) {
            std::string cls = n.value("class", "");
            if (cls == "NotificationCenterView") return;
            if (cls == "SBLockScreenNotificationCell") {
                std::vector<std::string> texts;
                std::function<void(const nlohmann::json&)> labels = [&](const nlohmann::json& v) {
                    if (v.value("class", "") == "UILabel" && v["text"].is_string()) texts.push_back(v["text"]);
                    for (const auto& c : v["subviews"]) labels(c);
                };
                labels(n);
                // Title and message; the time beside them may change across the restart.
                rows.push_back(texts.size() >= 2 ? texts[0] + " / " + texts[1] : "?");
                return;
            }
            for (const auto& c : n["subviews"]) walk(c, inCell);
        };
        nlohmann::json tree = nlohmann::json::parse(ui.out, nullptr, false);
        if (tree.is_object())
            for (const auto& v : tree["views"]) walk(v, false);
        return rows;
    };
    ASSERT_EQ(devicectl({"lock"}).code, 0);
    waitIdle();
    std::vector<std::string> before = shown();
    EXPECT_EQ(before, (std::vector<std::string>{"Cat / third words", "Ben again / changed words"}));
    std::string pid;
    {
        std::string s = status();
        size_t at = s.find("pid=");
        ASSERT_NE(at, std::string::npos);
        pid = s.substr(at + 4, s.find('\n', at) - at - 4);
    }
    ASSERT_EQ(kill(std::stoi(pid), SIGKILL), 0);
    // Until the supervisor has started another SpringBoard that answers.
    std::string now;
    for (auto until = Clock::now() + std::chrono::seconds(50); Clock::now() < until;) {
        std::string s = status();
        size_t at = s.find("pid=");
        now = at == std::string::npos ? std::string() : s.substr(at + 4, s.find('\n', at) - at - 4);
        if (!now.empty() && now != pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(now, pid);
    waitIdle();
    EXPECT_EQ(bulletins(), 2);
    EXPECT_EQ(shown(), before) << "nothing closed comes back, and no old texts";
}

// Icons of any size are kept at the size they are drawn; a program's entry goes with its
// last notification, and only so many entries are kept, the least recently used going first.
TEST_F(NotificationServerTest, DesktopIconsAreKeptSmallAndEntriesAreBounded) {
    boot();
    Hints big;
    big.imageWidth = 1500;
    big.imageHeight = 1000;
    big.image.assign(static_cast<size_t>(big.imageWidth) * big.imageHeight * 3, 0);
    for (size_t i = 0; i < big.image.size(); i += 3) big.image[i] = 230;
    uint32_t painting = notify("Painter", 0, "", "Canvas", "big", {}, big);
    ASSERT_NE(painting, 0u);
    waitIdle();
    std::string bundle = desktopBundle("Painter");
    ASSERT_FALSE(bundle.empty());
    std::ifstream in(bundle + "/Icon.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto icon = UIImage::imageWithBytes(bytes);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 120);
    EXPECT_EQ(icon->pixelHeight(), 80);
    const uint8_t* p = icon->data() + 40 * icon->bytesPerRow() + 60 * 4;
    EXPECT_EQ(p[0], 230);
    EXPECT_EQ(p[1], 0);
    // Its only notification goes, and its entry with it.
    ASSERT_TRUE(closeNotification(painting));
    waitIdle();
    EXPECT_FALSE(fs::exists(bundle));

    const int programs = 300;
    std::vector<uint32_t> ids;
    for (int i = 0; i < programs; ++i) {
        ids.push_back(notify(("Program " + std::to_string(i)).c_str(), 0, "", "t", "m"));
        ASSERT_NE(ids.back(), 0u);
    }
    waitIdle();
    EXPECT_EQ(desktopBundles().size(), 256u);
    EXPECT_TRUE(desktopBundle("Program_0").empty()) << "the least recently used went";
    EXPECT_FALSE(desktopBundle("Program_299").empty());
    // Posting again makes a program recent: the next newcomer takes another's place.
    ASSERT_NE(notify("Program 100", 0, "", "t", "again"), 0u);
    ASSERT_NE(notify("Program 300", 0, "", "t", "m"), 0u);
    waitIdle();
    EXPECT_FALSE(desktopBundle("Program_100").empty());
    EXPECT_TRUE(desktopBundle("Program_44").empty());
    EXPECT_EQ(desktopBundles().size(), 256u);
    EXPECT_EQ(bulletins(), programs + 2) << "rows stay listed when their program's entry goes";
    ASSERT_EQ(devicectl({"clear"}).code, 0);
    waitIdle();
    EXPECT_TRUE(desktopBundles().empty());
}

TEST_F(NotificationServerTest, CriticalNotificationsStayOpenAndRowsInvokeTheDefaultAction) {
    boot();
    Hints critical;
    critical.urgency = 2;
    uint32_t id = notify("Alarm Clock", 0, "", "Wake up", "7:00", {"default", "Snooze"}, critical);
    ASSERT_NE(id, 0u);
    uint32_t plain = notify("Notes", 0, "", "Note", "no actions");
    ASSERT_NE(plain, 0u);
    waitIdle();
    // Two notifications are up, so there are two sweeps, with the device idle in between.
    ASSERT_EQ(devicectl({"dismiss"}).code, 0);
    waitIdle();
    ASSERT_EQ(devicectl({"dismiss"}).code, 0);
    ASSERT_TRUE(waitSignal("NotificationClosed", plain, 5)) << "an ordinary banner swept away closes";
    // An absence can only be shown by waiting, so this takes the full half second. The wait before
    // it has already seen the other banner's signal arrive.
    EXPECT_FALSE(waitSignal("NotificationClosed", id, 0.5)) << "a critical one stays open";

    // Notification Centre: Today, then Notes (newest), then Alarm Clock's header and row.
    ASSERT_EQ(devicectl({"nc", "open"}).code, 0);
    waitIdle();
    // The tap is aimed at Alarm Clock's row; the id in the signal proves that it was hit.
    ASSERT_EQ(devicectl({"tap", "160", "296"}).code, 0);
    auto invoked = waitSignal("ActionInvoked", id, 5);
    ASSERT_TRUE(invoked) << status();
    EXPECT_EQ(invoked->key, "default");
    ASSERT_EQ(devicectl({"tap", "160", "180"}).code, 0);
    EXPECT_FALSE(waitSignal("ActionInvoked", plain, 0.5)) << "a notification without a default action invokes nothing";

    // Clearing every row closes what is still open, as dismissed.
    ASSERT_EQ(devicectl({"clear"}).code, 0);
    // The critical notification outlived both sweeps and the tap on its row, so this is its first
    // closing signal.
    auto cleared = waitSignal("NotificationClosed", id, 5);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->reason, 2u);
}

TEST_F(NotificationServerTest, MalformedCallsAreRefusedAndTheServerGoesOn) {
    boot();
    std::string error;
    EXPECT_EQ(notify("App", 0, "", "a", "b", {"default"}, {}, &error), 0u);
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
    Hints loud;
    loud.urgency = 7;
    error.clear();
    EXPECT_EQ(notify("App", 0, "", "a", "b", {}, loud, &error), 0u);
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
    Hints shortImage;
    shortImage.image.assign(10, 0);
    shortImage.imageWidth = shortImage.imageHeight = 40;
    error.clear();
    EXPECT_EQ(notify("App", 0, "", "a", "b", {}, shortImage, &error), 0u);
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
    // The wrong signature altogether.
    sd_bus_error e = SD_BUS_ERROR_NULL;
    EXPECT_LT(sd_bus_call_method(client_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "Notify", &e, nullptr, "su", "App", 3u),
              0);
    EXPECT_TRUE(sd_bus_error_has_name(&e, SD_BUS_ERROR_INVALID_ARGS)) << (e.name ? e.name : "");
    sd_bus_error_free(&e);
    EXPECT_EQ(bulletins(), 0);
    EXPECT_NE(notify("App", 0, "", "still", "here"), 0u);
    EXPECT_EQ(bulletins(), 1);
}

TEST_F(NotificationServerTest, AFloodFromOneClientLosesNone) {
    boot();
    std::vector<uint32_t> ids;
    std::vector<sd_bus_slot*> slots;
    for (int i = 0; i < 1000; ++i) {
        sd_bus_message* m = nullptr;
        ASSERT_GE(sd_bus_message_new_method_call(client_, &m, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                 "org.freedesktop.Notifications", "Notify"),
                  0);
        ASSERT_GE(sd_bus_message_append(m, "susssasa{sv}i", "Flood", 0u, "", "n", std::to_string(i).c_str(), 0, 0, -1), 0);
        sd_bus_slot* slot = nullptr;
        ASSERT_GE(sd_bus_call_async(
                      client_, &slot, m,
                      [](sd_bus_message* reply, void* u, sd_bus_error*) {
                          uint32_t id = 0;
                          if (!sd_bus_message_is_method_error(reply, nullptr)) sd_bus_message_read(reply, "u", &id);
                          static_cast<std::vector<uint32_t>*>(u)->push_back(id);
                          return 0;
                      },
                      &ids, 20000000),
                  0);
        slots.push_back(slot);
        sd_bus_message_unref(m);
    }
    auto until = Clock::now() + std::chrono::seconds(30);
    while (ids.size() < 1000 && Clock::now() < until) {
        if (sd_bus_process(client_, nullptr) > 0) continue;
        sd_bus_wait(client_, 50000);
    }
    for (sd_bus_slot* s : slots) sd_bus_slot_unref(s);
    ASSERT_EQ(ids.size(), 1000u);
    std::sort(ids.begin(), ids.end());
    EXPECT_NE(ids.front(), 0u);
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every id is its own";
    EXPECT_EQ(bulletins(), 1000);
}

TEST_F(NotificationServerTest, ASecondServerIsRefusedTheNameUnlessItReplacesTheFirst) {
    boot();
    std::string second = root_ + "2";
    // Calls devicectl directly because the boot helper asserts that the server is serving, which
    // must not happen here.
    Outcome refused = devicectl({"boot", "--notification-server"}, second);
    EXPECT_EQ(refused.code, 0) << "the device goes on without the name";
    EXPECT_NE(refused.err.find("another server owns org.freedesktop.Notifications"), std::string::npos) << refused.err;
    EXPECT_NE(status(second).find("notificationServer=refused"), std::string::npos);
    std::ifstream log(second + "/var/log/SpringBoard.log");
    std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(text.find("org.freedesktop.Notifications is owned by another server (pid"), std::string::npos) << text;
    // The call goes to the bus name, which the first device still owns, so its own count must
    // rise.
    EXPECT_NE(notify("App", 0, "", "to", "the first"), 0u);
    EXPECT_EQ(bulletins(), 1);

    ASSERT_EQ(devicectl({"shutdown"}, second).code, 0);
    Outcome replaced = devicectl({"boot", "--notification-server", "--replace"}, second);
    EXPECT_EQ(replaced.code, 0);
    EXPECT_NE(replaced.out.find("notification server: serving"), std::string::npos) << replaced.out << replaced.err;
    EXPECT_NE(notify("App", 0, "", "to", "the second"), 0u);
    EXPECT_NE(status(second).find("bulletins=1"), std::string::npos);
    // The first device learns from the bus that it lost the name, some time after the second took
    // it. Its status is asked up to 100 times with 20 milliseconds between.
    for (int i = 0; i < 100 && status().find("notificationServer=lost") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(status().find("notificationServer=lost"), std::string::npos);
}

} // namespace

#include "platform/springboard/NotificationServer.h"

TEST(NotificationImageHint, TakesOnlyPicturesThatFitTheirSize) {
    using notificationserver::imageFromHint;
    std::vector<uint8_t> rgba = {255, 0, 0, 128, 0, 255, 0, 255};
    auto img = imageFromHint(2, 1, 8, true, 8, 4, rgba.data(), rgba.size());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->data()[0], 128) << "red at half alpha, premultiplied";
    EXPECT_EQ(img->data()[3], 128);
    EXPECT_EQ(img->data()[5], 255);
    // Rows padded to the stride, the last one need not be.
    std::vector<uint8_t> rgb = {1, 2, 3, 0, 4, 5, 6};
    ASSERT_TRUE(imageFromHint(1, 2, 4, false, 8, 3, rgb.data(), rgb.size()));
    struct Case {
        int w, h, stride;
        bool alpha;
        int bits, channels;
        size_t size;
    } bad[] = {
        {0, 1, 8, true, 8, 4, 8},                   // no width
        {2, 1, 8, true, 16, 4, 8},                  // 16 bits a sample
        {2, 1, 8, true, 8, 3, 8},                   // alpha with three channels
        {2, 1, 4, true, 8, 4, 8},                   // stride shorter than a row
        {2, 2, 8, true, 8, 4, 8},                   // fewer bytes than rows
        {1 << 30, 1 << 30, 1 << 30, true, 8, 4, 8}, // past the pixel limit
        {2, 1, -8, true, 8, 4, 8},                  // negative stride
    };
    for (const Case& c : bad)
        EXPECT_FALSE(imageFromHint(c.w, c.h, c.stride, c.alpha, c.bits, c.channels, rgba.data(), c.size)) << c.w << "x" << c.h;
}
