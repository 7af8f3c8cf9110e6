#include "SpringBoard.h"

#include "HomeScreenView.h"
#include "LockScreenView.h"
#include "NotificationCenterView.h"
#include "NotificationServer.h"
#include "SBBannerContextView.h"
#include "SBBulletinBannerController.h"
#include "Wallpaper.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/speech/Speech.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewInspector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

using Command = sbcontrol::Command;
using Surface = ScreenGestures::Surface;

namespace {

// Moves of an injected drag.
constexpr int kDragSteps = 12;
// The folder of the files below, the control socket's too (sbcontrol::kSocketPath).
constexpr const char* kRunFolder = "/var/run";
// A host's marker of a SpringBoard having run since the device booted: the next one is a respring.
constexpr const char* kStartedMarker = "springboard.started";
// Touched every second by the main loop; the supervisor restarts a SpringBoard whose heartbeat stops.
constexpr const char* kHeartbeat = "springboard.heartbeat";

// The second figure of statm is the resident size in pages. With pages of 4096 bytes, 2500 pages
// give 2500 * 4 = 10000 KB. If the file cannot be read, the result is 0.
long residentKB() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string ok() { return "ok"; }
std::string error(const std::string& why) { return sbcontrol::formatLine("error", {why}); }

} // namespace

SpringBoard::SpringBoard() : feeds_(screen_, apps_), host_(screen_, apps_), bridge_(screen_, feeds_, apps_) {}

SpringBoard::~SpringBoard() {
    bridge_.stop();
    server_.stop();
    heartbeatFd_.reset();
    // After the server: it removes its socket through this folder.
    runFd_.reset();
    // The apps go first, while the screen they are shown on still stands.
    host_.terminateAll();
}

bool SpringBoard::start(bool window, std::string* message) {
    // The speech engine starts and loads its voice on its own thread while the
    // screen is built, so the first notification after a boot or a respring
    // speaks as soon as later ones do.
    speech::prepare();
    UIWindow::setDisplayMode(window ? UIWindow::DisplayMode::Window : UIWindow::DisplayMode::Offscreen);
    apps_.reload();
    screen_.build(apps_.apps(), makeWallpaper(Screen::kWidth, Screen::kHeight, 2));
    host_.build();

    // The finger and the keyboard do what the control commands do, through handle().
    auto touches = [this](Surface s) { return [this, s](UITouch& t, UITouchPhase p) { onTouch(s, t, p); }; };
    screen_.home()->setTouchHandler(touches(Surface::HomeScreen));
    screen_.lock()->setTouchHandler(touches(Surface::LockScreen));
    screen_.notificationCenter()->setTouchHandler(touches(Surface::NotificationCenter));
    // The status bar over an app is SpringBoard's.
    host_.setSystemTouchHandler(touches(Surface::HomeScreen));
    screen_.window()->setKeyHandler([this](const std::string& key) { onKey(key); });

    // devicectl boot --hold-banners: banners stay up until dismissed.
    const char* hold = std::getenv("PARLUME_HOLD_BANNERS");
    feeds_.build(
        [this, banner = touches(Surface::Banner)](SBBannerContextView* v) {
            v->setTouchHandler(banner);
            screen_.stats().watchBanner(v);
        },
        hold && std::strcmp(hold, "1") == 0);
    screen_.setOnLock([this] { feeds_.banners()->clear(); });
    screen_.setOnCoverChanged([this] { host_.noteCoverChanged(); });
    feeds_.setOnClear([this](const std::string& id) { bridge_.willClear(id); },
                      [this](const std::string& id) { bridge_.didClear(id); });
    screen_.notificationCenter()->setClearHandler([this](const std::string& identifier) { feeds_.clearApp(identifier); });
    commands_ = ControlCommands(commandRows());

    // Extensions come after every class of this process is registered and before anything is shown.
    extensions_ = substrate::loadLibraries(device::path("/Library/MobileSubstrate/DynamicLibraries"),
                                           {"SpringBoard", "com.apple.springboard"});

    // After a respring the device comes back locked, as the phone does.
    if (openRunFolder()) screen_.setLocked(true);
    feeds_.restore();

    // A banner covers the status bar from the moment it comes until it has gone: the
    // status bar's time would otherwise show in the strip above it.
    NSRunLoop::mainRunLoop()->addObserver([this] { screen_.setStatusBarCovered(feeds_.banners()->currentBanner() != nullptr); });
    screen_.show(window);

    server_.setDeferredHandler(
        [this](const sbcontrol::Request& r, const ControlServer::Responder& respond) { return handleLater(r, respond); });
    // Bound through the folder's descriptor, so that the socket is made where the device's
    // /var/run leads inside the root (a socket's path cannot be opened beneath a descriptor).
    const std::string socketName = std::filesystem::path(sbcontrol::kSocketPath).filename().string();
    const std::string socketPath = runFd_ ? "/proc/self/fd/" + std::to_string(runFd_.get()) + "/" + socketName : std::string();
    if (socketPath.empty() || !server_.start(socketPath, [this](const sbcontrol::Request& r) { return handle(r); })) {
        if (message) *message = std::string("cannot listen at ") + device::path(sbcontrol::kSocketPath);
        return false;
    }
    startHeartbeat();
    return true;
}

bool SpringBoard::openRunFolder() {
    // The device's /var/run as the device reaches it (a link in it leads inside the
    // root); its files and the control socket are made through this descriptor only.
    NSFileManager::defaultManager()->createDirectoryAtPath(kRunFolder, true);
    runFd_.reset(device::Location(kRunFolder).open(O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat markerStat;
    if (runFd_ && ::fstatat(runFd_.get(), kStartedMarker, &markerStat, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (foundation::UniqueFd fd(
            ::openat(runFd_.get(), kStartedMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        fd) {
        std::string pid = std::to_string(getpid()) + "\n";
        if (::write(fd.get(), pid.data(), pid.size()) < 0) std::fprintf(stderr, "SpringBoard: cannot write the started marker\n");
    }
    return false;
}

void SpringBoard::startHeartbeat() {
    if (runFd_)
        heartbeatFd_.reset(::openat(runFd_.get(), kHeartbeat, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!heartbeatFd_) {
        std::fprintf(stderr, "SpringBoard: no heartbeat file; the watchdog cannot see this process\n");
        return;
    }
    ::futimens(heartbeatFd_.get(), nullptr);
    NSTimer::scheduledTimerWithTimeInterval(1, true, [this](NSTimer*) { ::futimens(heartbeatFd_.get(), nullptr); });
}

std::vector<ControlCommands::Row> SpringBoard::commandRows() {
    using Request = sbcontrol::Request;
    using Row = ControlCommands::Row;
    // A handler that does what the request asks and replies ok.
    auto done = [](std::function<void(const Request&)> action) {
        return [action = std::move(action)](const Request& r) {
            action(r);
            return ok();
        };
    };
    // Rows by what their handlers read: nothing, present fields, fields that may be absent, numbers.
    auto plain = [](Command c, ControlCommands::Handler now) { return Row{c, 0, false, 0, std::move(now), {}}; };
    auto fields = [](Command c, size_t n, ControlCommands::Handler now) { return Row{c, n, false, 0, std::move(now), {}}; };
    auto texts = [](Command c, size_t n, ControlCommands::Handler now) { return Row{c, n, true, 0, std::move(now), {}}; };
    auto numbers = [](Command c, size_t n, ControlCommands::Handler now) { return Row{c, 0, false, n, std::move(now), {}}; };
    // The front app answers these when one is in front.
    auto askingApp = [this](Row row) {
        row.later = [this](const Request& r, const ControlServer::Responder& respond) { return host_.answerLater(r, respond); };
        return row;
    };
    // A post's reply is its bulletin's number alone: it goes as soon as the bulletin is kept,
    // before the observers' work (banner, lists, speech), which changes nothing of it.
    auto answeredOnceKept = [this](Row row) {
        row.later = [this](const Request& r, const ControlServer::Responder& respond) {
            feeds_.post(r.fields[0], r.fields[1], r.fields[2],
                        [&respond](long id) { respond(sbcontrol::formatLine("ok", {std::to_string(id)})); });
            return true;
        };
        return row;
    };
    UIWindow* window = screen_.window();
    return {
        plain(Command::Ping, [](const Request&) { return sbcontrol::formatLine("ok", {std::to_string(getpid())}); }),
        plain(Command::Status, [this](const Request&) { return status(); }),
        answeredOnceKept(texts(Command::Post, 3,
                               [this](const Request& r) {
                                   return sbcontrol::formatLine(
                                       "ok", {std::to_string(feeds_.post(r.fields[0], r.fields[1], r.fields[2]))});
                               })),
        plain(Command::Lock, done([this](const Request&) { screen_.setLocked(true); })),
        plain(Command::Unlock, done([this](const Request&) { screen_.setLocked(false); })),
        plain(Command::NotificationCenter, done([this](const Request& r) { screen_.setNotificationCenterOpen(r.flag); })),
        plain(Command::Scroll,
              [this](const Request& r) {
                  return screen_.scrollBy(r.number) ? ok() : error("nothing to scroll on the home screen");
              }),
        fields(Command::Screenshot, 1,
               [window](const Request& r) {
                   return window->screenshot(*r.fields[0]) ? ok() : error("cannot write the screenshot");
               }),
        plain(Command::Clear, done([this](const Request&) { feeds_.clearAll(); })),
        plain(Command::Dismiss,
              done([this](const Request&) { feeds_.banners()->dismissCurrent(SBBulletinBannerController::DismissUser); })),
        numbers(Command::Tap, 3, done([window](const Request& r) {
                    window->sendTouch({r.numbers[0], r.numbers[1]}, static_cast<int>(r.numbers[2]));
                })),
        numbers(Command::Drag, 4, done([window](const Request& r) {
                    window->sendDrag({r.numbers[0], r.numbers[1]}, {r.numbers[2], r.numbers[3]}, kDragSteps);
                })),
        fields(Command::Launch, 1, [this](const Request& r) { return host_.launch(*r.fields[0]); }),
        plain(Command::Home, done([this](const Request&) { host_.goHome(); })),
        askingApp(fields(Command::Type, 1, [this](const Request& r) { return host_.typeText(*r.fields[0]); })),
        fields(Command::Key, 1, [this](const Request& r) { return host_.pressKey(*r.fields[0]); }),
        askingApp(plain(Command::Ui, [this](const Request&) { return host_.inspect(); })),
        fields(Command::Press, 1, done([window](const Request& r) { window->pressKeyboardKey(*r.fields[0]); })),
        askingApp(numbers(Command::Hit, 2,
                          [window](const Request& r) {
                              return sbcontrol::formatLine("ok", {"{\"process\": \"SpringBoard\", \"view\": " +
                                                                  uikit::hitJSON(window, {r.numbers[0], r.numbers[1]}) + "}"});
                          })),
    };
}

std::string SpringBoard::handle(const sbcontrol::Request& r) { return commands_.handle(r); }

bool SpringBoard::handleLater(const sbcontrol::Request& r, const ControlServer::Responder& respond) {
    return commands_.handleLater(r, respond);
}

bool SpringBoard::idle() const {
    if (uikit::hasRunningAnimations()) return false;
    // A one-off event about to happen (repeating timers such as clocks do not count).
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    if (loop->nextOneShotDueTime() <= loop->now() + 0.05) return false;
    // The front app too: its animations, its last change on screen, its timers about to fire.
    if (!host_.frontApp().empty() && !host_.appIdle()) return false;
    if (feeds_.banners() && feeds_.banners()->busy()) return false;
    return !screen_.scrolling();
}

std::string SpringBoard::status() const {
    StatusFigures f;
    f.pid = getpid();
    f.locked = screen_.locked();
    f.nc = screen_.notificationCenterOpen();
    f.banner = feeds_.banners()->currentBanner() != nullptr;
    f.pendingBanners = feeds_.banners()->pendingCount();
    f.bulletins = feeds_.count();
    f.idle = idle();
    f.rssKB = residentKB();
    f.extensions = extensions_;
    f.screen = screen_.figures();
    if (const NotificationServer* server = bridge_.server()) f.notificationServer = server->stateName();
    f.apps = host_.figures();
    return ControlCommands::statusLine(f);
}

void SpringBoard::onTouch(Surface surface, UITouch& touch, UITouchPhase phase) {
    using Gesture = ScreenGestures::Gesture;
    bridge_.noteRowTap(surface, touch, phase);
    if (surface == Surface::HomeScreen && host_.onIconTap(touch, phase)) return;
    sbcontrol::Request r;
    Gesture g = gestures_.feed(surface, phase, touch.windowLocation(), touch.tapCount());
    // The lock screen follows a sideways slide and springs back when it is let go short.
    if (surface == Surface::LockScreen) {
        bool lifted = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
        screen_.lock()->setSlideOffset(gestures_.lockScreenSlide(), lifted);
    }
    switch (g) {
    case Gesture::None:
        return;
    case Gesture::OpenNotificationCenter:
        r.command = Command::NotificationCenter;
        r.flag = true;
        break;
    case Gesture::CloseNotificationCenter:
        r.command = Command::NotificationCenter;
        r.flag = false;
        break;
    case Gesture::Unlock:
        r.command = Command::Unlock;
        break;
    case Gesture::DismissBanner:
        r.command = Command::Dismiss;
        break;
    }
    handle(r);
}

void SpringBoard::onKey(const std::string& key) {
    if (host_.onKey(key)) return;
    if (key != "L") return;
    sbcontrol::Request r;
    r.command = Command::Lock;
    handle(r);
}
