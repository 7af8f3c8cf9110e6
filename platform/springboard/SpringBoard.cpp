#include "SpringBoard.h"

#include "AppHostView.h"
#include "BBBulletin.h"
#include "HomeScreenView.h"
#include "LockScreenView.h"
#include "NotificationServer.h"
#include "NotificationCenterView.h"
#include "PassThroughView.h"
#include "SBBannerContextView.h"
#include "SBBulletinBannerController.h"
#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationListController.h"
#include "SBLockScreenNotificationListView.h"
#include "SBLockScreenNotificationModel.h"
#include "Wallpaper.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/speech/Speech.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/DisplayLink.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewInspector.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cmath>

using objc::operator""_sel;

using objc::Strong;

namespace {

constexpr double kScreenWidth = 320;
constexpr double kScreenHeight = 568;
constexpr double kFrameInterval = 1.0 / 60;
// Moves of an injected drag.
constexpr int kDragSteps = 12;
// The status bar, and the strip at the bottom edge whose upward swipe goes home.
constexpr double kStatusBarHeight = 20;
constexpr double kBottomEdge = 20;
constexpr double kHomeSwipe = 40;
// How long the front app has to begin an answer (and between its parts): ui falls back
// on SpringBoard's own tree after it.
constexpr double kAppAnswerSeconds = 0.8;
// What type and tap --text ask before they act may wait longer: nothing waits meanwhile
// but the command itself.
constexpr double kAppActionAnswerSeconds = 5;
// The folder of the files below, the control socket's too (sbcontrol::kSocketPath).
constexpr const char* kRunFolder = "/var/run";
// A host's marker of a SpringBoard having run since the device booted: the next one is a respring.
constexpr const char* kStartedMarker = "springboard.started";
// Touched every second by the main loop; the supervisor restarts a SpringBoard whose heartbeat stops.
constexpr const char* kHeartbeat = "springboard.heartbeat";
// Feeds of the bulletin board: banners and the lock screen.
constexpr unsigned long kFeedBanner = 1u << 3;
constexpr unsigned long kFeedLockScreen = 1u << 2;

double wallClock() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

long residentKB() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string kv(const char* key, const std::string& value) { return std::string(key) + "=" + value; }

} // namespace

SpringBoard::SpringBoard() = default;
SpringBoard::~SpringBoard() {
    notificationServer_.reset();
    server_.stop();
    if (heartbeatFd_ >= 0) ::close(heartbeatFd_);
    // After the server: it removes its socket through this folder.
    if (runFd_ >= 0) ::close(runFd_);
    // The apps go first, while the screen they are shown on still stands.
    running_.setOnExit({});
    running_.setOnFrame({});
    running_.terminateAll();
}

bool SpringBoard::start(bool window, std::string* error) {
    // The speech engine starts and loads its voice on its own thread while the
    // screen is built, so the first notification after a boot or a respring
    // speaks as soon as later ones do.
    speech::prepare();
    windowMode_ = window;
    UIWindow::setDisplayMode(window ? UIWindow::DisplayMode::Window : UIWindow::DisplayMode::Offscreen);
    apps_.reload();

    window_ = UIWindow::create();
    window_->setFrame(CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    window_->setBackgroundColor(UIColor::blackColor());
    CGRect screen = CGRectMake(0, 0, kScreenWidth, kScreenHeight);
    Strong<UIImage> wallpaper = makeWallpaper(kScreenWidth, kScreenHeight, 2);

    home_ = makeView<HomeScreenView>(screen);
    home_->setApps(apps_.apps(), wallpaper);
    window_->addSubview(home_);

    lock_ = makeView<LockScreenView>(screen);
    lock_->build(wallpaper);
    lock_->setHidden(true);
    window_->addSubview(lock_);

    nc_ = makeView<NotificationCenterView>(screen);
    nc_->build();
    nc_->setHidden(true);
    window_->addSubview(nc_);

    RunningApps::removeStaleFiles();
    appHost_ = makeView<AppHostView>(screen);
    appHost_->setClipsToBounds(true);
    appHost_->setHidden(true);
    appHost_->setTouchHandler([this](UITouch& t, UITouchPhase p) { onAppTouch(t, p); });
    appHost_->setTextHandler([this](const std::string& text) { typeText(text); });
    appHost_->setBackspaceHandler([this] { pressKey("backspace"); });
    window_->insertSubviewAboveSubview(appHost_, home_);
    running_.setOnFrame([this](RunningApp& a) { onAppFrame(a); });
    running_.setOnExit([this](const std::string& id) { onAppExit(id); });
    running_.setOnTyping([this](RunningApp& a) {
        if (a.identifier == front_) updateKeyboardOwner();
    });

    bannerLayer_ = makeView<PassThroughView>(CGRectMake(0, 0, kScreenWidth, 100));
    window_->addSubview(bannerLayer_);

    // The finger and the keyboard do what the control commands do, through handle().
    using Surface = ScreenGestures::Surface;
    auto touches = [this](Surface s) { return [this, s](UITouch& t, UITouchPhase p) { onTouch(s, t, p); }; };
    home_->setTouchHandler(touches(Surface::HomeScreen));
    lock_->setTouchHandler(touches(Surface::LockScreen));
    nc_->setTouchHandler(touches(Surface::NotificationCentre));
    window_->setKeyHandler([this](const std::string& key) { onKey(key); });
    window_->setFrameObserver([this](double took) { noteFrame(took); });

    observer_ = objc::make<BBObserver>();
    auto maker = [this](objc::Object* b) { return makeItem(b); };
    bannerController_ = objc::make<SBBulletinBannerController>();
    bannerController_->setContainer(bannerLayer_);
    bannerController_->setItemMaker(maker);
    bannerController_->setCanPresent([this] { return !locked_; });
    // devicectl boot --hold-banners: banners stay up until dismissed.
    if (const char* hold = std::getenv("PARLUME_HOLD_BANNERS"); hold && std::strcmp(hold, "1") == 0)
        bannerController_->setHoldsBanners(true);
    bannerController_->setOnPresent([this, banner = touches(Surface::Banner)](SBBannerContextView* v) {
        v->setTouchHandler(banner);
        watchBannerFirstFrame(v);
    });
    listController_ = objc::make<SBLockScreenNotificationListController>();
    listController_->setListView(lock_->listView());
    listController_->setItemMaker(maker);
    nc_->setClearHandler([this](const std::string& identifier) { clearApp(identifier); });

    // Extensions come after every class of this process is registered and before anything is shown.
    extensions_ = substrate::loadLibraries(device::path("/Library/MobileSubstrate/DynamicLibraries"),
                                           {"SpringBoard", "com.apple.springboard"});

    // The device's /var/run as the device reaches it (a link in it leads inside the
    // root); its files and the control socket are made through this descriptor only.
    if (runFd_ >= 0) ::close(runFd_);
    NSFileManager::defaultManager()->createDirectoryAtPath(kRunFolder, true);
    runFd_ = device::Location(kRunFolder).open(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // After a respring the device comes back locked, as the phone does.
    struct stat markerStat;
    if (runFd_ >= 0 && ::fstatat(runFd_, kStartedMarker, &markerStat, AT_SYMLINK_NOFOLLOW) == 0) setLocked(true);
    else if (int fd = ::openat(runFd_, kStartedMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); fd >= 0) {
        std::string pid = std::to_string(getpid()) + "\n";
        if (::write(fd, pid.data(), pid.size()) < 0) std::fprintf(stderr, "SpringBoard: cannot write the started marker\n");
        ::close(fd);
    }
    restoreBulletins();

    // A banner covers the status bar from the moment it comes until it has gone: the
    // status bar's time would otherwise show in the strip above it.
    NSRunLoop::mainRunLoop()->addObserver([this] {
        bool covered = bannerController_->currentBanner() != nullptr;
        home_->setStatusBarHidden(covered);
        appHost_->setStatusBarHidden(covered);
    });
    window_->makeKeyAndVisible();
    window_->renderFrame();
    // A window draws its own frames; offscreen, they are drawn here while anything changes.
    if (!(windowMode_ && window_->isOnScreen()))
        displayLink_ = std::make_unique<uikit::DisplayLink>(
            [this] {
                drawFrame();
                return true;
            },
            kFrameInterval);
    NSTimer::scheduledTimerWithTimeInterval(10, true, [this](NSTimer*) {
        lock_->updateClock();
        home_->updateClock();
        appHost_->updateClock();
    });

    server_.setDeferredHandler(
        [this](const sbcontrol::Request& r, const ControlServer::Responder& respond) { return handleLater(r, respond); });
    // Bound through the folder's descriptor, so that the socket is made where the device's
    // /var/run leads inside the root (a socket's path cannot be opened beneath a descriptor).
    const std::string socketName = std::filesystem::path(sbcontrol::kSocketPath).filename().string();
    const std::string socketPath = runFd_ >= 0 ? "/proc/self/fd/" + std::to_string(runFd_) + "/" + socketName : std::string();
    if (socketPath.empty() || !server_.start(socketPath, [this](const sbcontrol::Request& r) { return handle(r); })) {
        if (error) *error = std::string("cannot listen at ") + device::path(sbcontrol::kSocketPath);
        return false;
    }
    startHeartbeat();
    return true;
}

void SpringBoard::startHeartbeat() {
    heartbeatFd_ = runFd_ < 0 ? -1 : ::openat(runFd_, kHeartbeat, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (heartbeatFd_ < 0) {
        std::fprintf(stderr, "SpringBoard: no heartbeat file; the watchdog cannot see this process\n");
        return;
    }
    ::futimens(heartbeatFd_, nullptr);
    NSTimer::scheduledTimerWithTimeInterval(1, true, [this](NSTimer*) { ::futimens(heartbeatFd_, nullptr); });
}

Strong<SBBulletinListItem> SpringBoard::makeItem(objc::Object* bulletin) {
    auto b = objc::cast<BBBulletin>(bulletin);
    if (!b) return nullptr;
    auto section = objc::send<Strong<NSString>>(b, "section"_sel);
    std::string id = section ? section->str() : std::string();
    const InstalledApp* app = apps_.find(id);
    if (app && app->slot) return SBBulletinListItem::make(b, app->slot, app->name);
    return SBBulletinListItem::make(b, apps_.iconFor(id), apps_.nameFor(id));
}

size_t SpringBoard::bulletinCount() const {
    auto model = lock_ ? lock_->listView()->model() : nullptr;
    return model ? model->size() : 0;
}

bool SpringBoard::idle() const {
    if (uikit::hasRunningAnimations()) return false;
    // A one-off event about to happen (repeating timers such as clocks do not count).
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    if (loop->nextOneShotDueTime() <= loop->now() + 0.05) return false;
    // The front app too: its animations, its last change on screen, its timers about to fire.
    if (!frontApp().empty() && !appIdle()) return false;
    if (bannerController_ && bannerController_->busy()) return false;
    for (UITableView* t : {lock_->listView()->tableView(), nc_->tableView()})
        if (t && t->isAnimatingScroll()) return false;
    return true;
}

std::string SpringBoard::post(const sbcontrol::Request& r, const ControlServer::Responder* replyNow) {
    postedAt_ = NSRunLoop::mainRunLoop()->now();
    auto text = [](const sbcontrol::Field& f) { return f ? NSString::string(*f) : Strong<NSString>(); };
    long id = nextBulletinID_++;
    double date = wallClock();
    Strong<BBBulletin> bulletin = BBBulletin::make(text(r.fields[0]), text(r.fields[1]), text(r.fields[2]), id, date);
    // Kept before anything shows it, so that no restart loses it.
    if (!bulletins_.append({id, date, r.fields[0], r.fields[1], r.fields[2]}))
        std::fprintf(stderr, "SpringBoard: cannot keep bulletin %ld in the bulletin store\n", id);
    // The log names the app and the sizes; what a notification says stays out of it.
    std::fprintf(stderr, "SpringBoard: bulletin %ld from %s (title %zu bytes, message %zu bytes)\n", id,
                 r.fields[0] ? r.fields[0]->c_str() : "-", r.fields[1] ? r.fields[1]->size() : 0,
                 r.fields[2] ? r.fields[2]->size() : 0);
    // The reply is the bulletin's number alone, known once it is kept: it goes before the
    // observers' work (banner, list, speech), which changes nothing of it.
    std::string reply = sbcontrol::formatLine("ok", {std::to_string(id)});
    if (replyNow) (*replyNow)(reply);
    auto bannerFeed = NSNumber::numberWithUnsignedLong(kFeedBanner);
    auto lockFeed = NSNumber::numberWithUnsignedLong(kFeedLockScreen);
    objc::send(bannerController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(bannerFeed.get()));
    auto model = lock_->listView()->model();
    size_t listed = model ? model->size() : 0;
    objc::send(listController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(lockFeed.get()));
    if (model) {
        // One new item goes into its section, shown or not, so that opening has nothing to
        // sort; anything else rebuilds Notification Centre's list (at its next opening when closed).
        if (model->size() == listed + 1) nc_->addItem(model->newest());
        else if (ncOpen_) nc_->setItems(model->items());
        else nc_->setNeedsItems();
    }
    return reply;
}

void SpringBoard::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    if (locked) {
        bannerController_->clear();
        setNotificationCentreOpen(false);
        lock_->updateClock();
        // The phone lays its list out again whenever the lock screen comes up: rows posted
        // under an earlier style take the one saved now.
        lock_->listView()->reloadVisibleRows();
    }
    lock_->setSlideOffset(0, false);
    UIView::performWithoutAnimation([&] { lock_->setHidden(!locked); });
    ++appInputs_;
    updateKeyboardOwner();
    uikit::setNeedsDisplay();
}

void SpringBoard::setNotificationCentreOpen(bool open) {
    if (open == ncOpen_) return;
    ncOpen_ = open;
    ++appInputs_;
    updateKeyboardOwner();
    CGRect shown = CGRectMake(0, 0, kScreenWidth, kScreenHeight);
    CGRect above = CGRectMake(0, -kScreenHeight, kScreenWidth, kScreenHeight);
    if (open) {
        if (nc_->needsItems()) nc_->setItems(lock_->listView()->model()->items());
        else nc_->prepareToOpen();
        UIView::performWithoutAnimation([&] {
            nc_->setFrame(above);
            nc_->setHidden(false);
        });
        UIView::animateWithDuration(
            0.3, [this, shown] { nc_->setFrame(shown); }, {}, 0, UIViewAnimationCurve::EaseOut);
    } else {
        objc::Weak<NotificationCenterView> weak(nc_.get());
        UIView::animateWithDuration(
            0.25, [this, above] { nc_->setFrame(above); },
            [this, weak](bool) {
                if (!ncOpen_ && weak.get()) weak.get()->setHidden(true);
            },
            0, UIViewAnimationCurve::EaseIn);
    }
}

void SpringBoard::restoreBulletins() {
    auto text = [](const sbcontrol::Field& f) { return f ? NSString::string(*f) : Strong<NSString>(); };
    std::vector<Strong<objc::Object>> restored;
    for (const StoredBulletin& b : bulletins_.open(device::path(BulletinStore::kPath))) {
        restored.push_back(BBBulletin::make(text(b.section), text(b.title), text(b.message), b.id, b.date));
        nextBulletinID_ = std::max(nextBulletinID_, b.id + 1);
    }
    listController_->restoreBulletins(restored);
    // Sorted into Notification Centre's sections now, at start, rather than at its first opening.
    nc_->setItems(lock_->listView()->model()->items());
    if (!restored.empty()) std::fprintf(stderr, "SpringBoard: %zu bulletins from the bulletin store\n", restored.size());
}

void SpringBoard::clearAll() {
    closeClearedDesktopNotifications({});
    bulletins_.removeAll();
    bannerController_->clear();
    listController_->clear();
    nc_->setItems({});
    for (const std::string& id : desktopApps_.identifiers()) {
        desktopApps_.remove(id);
        apps_.remove(id);
    }
    // Give the freed pages of a large burst back to the system.
    malloc_trim(0);
}

void SpringBoard::clearApp(const std::string& identifier) {
    closeClearedDesktopNotifications(identifier);
    bulletins_.removeApp(identifier);
    listController_->clearApp(identifier);
    nc_->setItems(lock_->listView()->model()->items());
    if (desktopApps_.has(identifier)) {
        desktopApps_.remove(identifier);
        apps_.remove(identifier);
    }
    std::fprintf(stderr, "SpringBoard: cleared the notifications of %s\n", identifier.c_str());
}

std::string SpringBoard::status() const {
    std::string libs;
    for (const std::string& p : extensions_) {
        if (!libs.empty()) libs += ",";
        libs += p.substr(p.rfind('/') + 1);
    }
    char latency[32], render[32], last[32];
    std::snprintf(latency, sizeof latency, "%.2f", bannerLatency_ * 1000);
    std::snprintf(render, sizeof render, "%.3f", recentRender_ * 1000);
    std::snprintf(last, sizeof last, "%.3f", lastRender_ * 1000);
    // Figures not measured yet are left out rather than shown as zero.
    std::vector<sbcontrol::Field> fields = {
        kv("pid", std::to_string(getpid())),
        kv("locked", locked_ ? "1" : "0"),
        kv("nc", ncOpen_ ? "1" : "0"),
        kv("banner", bannerController_->currentBanner() ? "1" : "0"),
        kv("pendingBanners", std::to_string(bannerController_->pendingCount())),
        kv("bulletins", std::to_string(bulletinCount())),
        kv("idle", idle() ? "1" : "0"),
        kv("rssKB", std::to_string(residentKB())),
        kv("frames", std::to_string(frames_)),
        kv("extensions", libs.empty() ? "none" : libs),
    };
    if (frames_ > 0) fields.push_back(kv("renderMs", render));
    if (frames_ > 0) fields.push_back(kv("lastFrameMs", last));
    UIWindow::DamageCounts damage = UIWindow::damageCounts();
    fields.push_back(kv("partialFrames", std::to_string(damage.partial)));
    if (damage.checked > 0) {
        fields.push_back(kv("damageChecked", std::to_string(damage.checked)));
        fields.push_back(kv("damageMismatches", std::to_string(damage.mismatched)));
    }
    if (bannerLatency_ >= 0) fields.push_back(kv("bannerLatencyMs", latency));
    if (notificationServer_) fields.push_back(kv("notificationServer", notificationServer_->stateName()));
    return sbcontrol::formatLine("ok", fields);
}

std::string SpringBoard::handle(const sbcontrol::Request& r) {
    using sbcontrol::Command;
    auto ok = [] { return std::string("ok"); };
    switch (r.command) {
    case Command::Ping:
        return sbcontrol::formatLine("ok", {std::to_string(getpid())});
    case Command::Status:
        return status() + appStatus();
    case Command::Post:
        return post(r);
    case Command::Lock:
        setLocked(true);
        return ok();
    case Command::Unlock:
        setLocked(false);
        return ok();
    case Command::NotificationCentre:
        setNotificationCentreOpen(r.flag);
        return ok();
    case Command::Scroll:
        if (ncOpen_) nc_->scrollBy(r.number);
        else if (locked_) lock_->listView()->scrollBy(r.number);
        else return sbcontrol::formatLine("error", {std::string("nothing to scroll on the home screen")});
        return ok();
    case Command::Screenshot:
        if (!window_->screenshot(*r.fields[0]))
            return sbcontrol::formatLine("error", {std::string("cannot write the screenshot")});
        return ok();
    case Command::Clear:
        clearAll();
        return ok();
    case Command::Dismiss:
        bannerController_->dismissCurrent(SBBulletinBannerController::DismissUser);
        return ok();
    case Command::Tap:
        window_->sendTouch({r.numbers[0], r.numbers[1]}, static_cast<int>(r.numbers[2]));
        return ok();
    case Command::Drag:
        window_->sendDrag({r.numbers[0], r.numbers[1]}, {r.numbers[2], r.numbers[3]}, kDragSteps);
        return ok();
    case Command::Launch:
        return launchApp(*r.fields[0]);
    case Command::Home:
        goHome();
        return ok();
    case Command::Type:
        return typeText(*r.fields[0]);
    case Command::Key:
        return pressKey(*r.fields[0]);
    case Command::Ui:
        return inspect();
    case Command::Press:
        window_->pressKeyboardKey(*r.fields[0]);
        return ok();
    case Command::Hit:
        return sbcontrol::formatLine("ok", {"{\"process\": \"SpringBoard\", \"view\": " +
                                            uikit::hitJSON(window_.get(), {r.numbers[0], r.numbers[1]}) + "}"});
    }
    return sbcontrol::formatLine("error", {std::string("unknown command")});
}

void SpringBoard::onTouch(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase) {
    using Gesture = ScreenGestures::Gesture;
    if (notificationServer_) noteRowTap(surface, touch, phase);
    if (surface == ScreenGestures::Surface::HomeScreen && onIconTap(touch, phase)) return;
    sbcontrol::Request r;
    Gesture g = gestures_.feed(surface, phase, touch.windowLocation(), touch.tapCount());
    // The lock screen follows a sideways slide and springs back when it is let go short.
    if (surface == ScreenGestures::Surface::LockScreen) {
        bool lifted = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
        lock_->setSlideOffset(gestures_.lockScreenSlide(), lifted);
    }
    switch (g) {
    case Gesture::None:
        return;
    case Gesture::OpenNotificationCentre:
        r.command = sbcontrol::Command::NotificationCentre;
        r.flag = true;
        break;
    case Gesture::CloseNotificationCentre:
        r.command = sbcontrol::Command::NotificationCentre;
        r.flag = false;
        break;
    case Gesture::Unlock:
        r.command = sbcontrol::Command::Unlock;
        break;
    case Gesture::DismissBanner:
        r.command = sbcontrol::Command::Dismiss;
        break;
    }
    handle(r);
}

void SpringBoard::onKey(const std::string& key) {
    if (onAppKey(key)) return;
    if (key != "L") return;
    sbcontrol::Request r;
    r.command = sbcontrol::Command::Lock;
    handle(r);
}

void SpringBoard::watchBannerFirstFrame(SBBannerContextView* banner) {
    awaitingFirstFrame_ = banner;
    bannerLatency_ = -1;
}

void SpringBoard::drawFrame() {
    auto t0 = std::chrono::steady_clock::now();
    window_->renderFrame();
    noteFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void SpringBoard::noteFrame(double took) {
    ++frames_;
    renderSeconds_ += took;
    recentRender_ = recentRender_ == 0 ? took : recentRender_ * 0.9 + took * 0.1;
    lastRender_ = took;
    if (SBBannerContextView* b = awaitingFirstFrame_.get()) {
        if (b->presentationFrame().maxY() > 0) {
            bannerLatency_ = NSRunLoop::mainRunLoop()->now() - postedAt_;
            awaitingFirstFrame_.reset();
        }
    }
}

std::string SpringBoard::frontApp() const { return locked_ || ncOpen_ ? std::string() : front_; }

std::string SpringBoard::launchApp(const std::string& identifier) {
    const InstalledApp* app = apps_.find(identifier);
    if (!app) {
        // Installed since SpringBoard started: the home screen learns of it now.
        apps_.reload();
        home_->setApps(apps_.apps(), makeWallpaper(kScreenWidth, kScreenHeight, 2));
        app = apps_.find(identifier);
    }
    if (!app) return sbcontrol::formatLine("error", {"no app " + identifier + " is installed"});
    if (app->executable.empty()) return sbcontrol::formatLine("error", {identifier + " has no program to run"});
    std::string error;
    if (!running_.find(identifier)) {
        launching_ = identifier;
        launchedAt_ = std::chrono::steady_clock::now();
        launchLatency_ = -1;
    }
    if (!running_.launch(*app, &error)) return sbcontrol::formatLine("error", {error});
    RunningApp* running = running_.find(identifier);
    if (!running) return sbcontrol::formatLine("error", {identifier + " ended at once"});
    pid_t pid = running->pid;
    showApp(identifier);
    return sbcontrol::formatLine("ok", {std::to_string(pid)});
}

void SpringBoard::showApp(const std::string& identifier) {
    RunningApp* app = running_.find(identifier);
    if (!app) return;
    bool already = front_ == identifier && !appHost_->isHidden();
    front_ = identifier;
    ++appInputs_;
    updateKeyboardOwner();
    if (app->shown >= 0) onAppFrame(*app);
    else appHost_->clearFrameSource();
    if (already) return;
    CGRect from = CGRectMake(kScreenWidth / 2, kScreenHeight / 2, 0, 0);
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < 24; ++i)
        if (apps[i].identifier == identifier) from = HomeScreenView::iconFrame(i);
    UIView::performWithoutAnimation([&] {
        appHost_->setFrame(from);
        appHost_->setHidden(false);
    });
    // The app grows out of its icon.
    UIView::animateWithDuration(
        0.3, [this] { appHost_->setFrame(CGRectMake(0, 0, kScreenWidth, kScreenHeight)); }, {}, 0, UIViewAnimationCurve::EaseOut);
}

void SpringBoard::goHome() {
    if (front_.empty()) return;
    std::string was = front_;
    front_.clear();
    ++appInputs_;
    appTouch_ = AppTouch::None;
    updateKeyboardOwner();
    CGRect to = CGRectMake(kScreenWidth / 2, kScreenHeight / 2, 0, 0);
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < 24; ++i)
        if (apps[i].identifier == was) to = HomeScreenView::iconFrame(i);
    objc::Weak<AppHostView> weak(appHost_.get());
    UIView::animateWithDuration(
        0.25, [this, to] { appHost_->setFrame(to); },
        [this, weak](bool) {
            if (front_.empty() && weak.get()) weak.get()->setHidden(true);
        },
        0, UIViewAnimationCurve::EaseIn);
}

void SpringBoard::onAppFrame(RunningApp& app) {
    if (app.identifier != front_ || app.shown < 0) return;
    auto committed = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(app.committedAt)));
    appHost_->setFrameSource(app.buffers + appsurface::kBufferBytes * static_cast<size_t>(app.shown), app.width, app.height,
                             app.stride, committed);
    // A new frame goes on screen now rather than at the next frame interval, but at most
    // once an interval: an app that sends frames without end gets no more of the screen.
    double now = NSRunLoop::mainRunLoop()->now();
    if (displayLink_ && now - lastAppRender_ >= kFrameInterval) {
        lastAppRender_ = now;
        displayLink_->drawNow();
    }
    if (launching_ == app.identifier) {
        launchLatency_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - launchedAt_).count();
        launching_.clear();
    }
}

void SpringBoard::onAppExit(const std::string& identifier) {
    if (front_ != identifier) return;
    // An app that ends takes the screen back to the home screen at once.
    front_.clear();
    ++appInputs_;
    appTouch_ = AppTouch::None;
    updateKeyboardOwner();
    appHost_->clearFrameSource();
    UIView::performWithoutAnimation([this] { appHost_->setHidden(true); });
    uikit::setNeedsDisplay();
}

void SpringBoard::onAppTouch(UITouch& touch, UITouchPhase phase) {
    CGPoint p = touch.windowLocation();
    auto forward = [&](appsurface::Type type, CGPoint at) {
        appsurface::Header h;
        h.type = type;
        h.x = at.x;
        h.y = at.y;
        h.tapCount = static_cast<int32_t>(touch.tapCount());
        sendToApp(h);
    };
    if (phase == UITouchPhase::Began) {
        appTouchStart_ = p;
        wentHome_ = false;
        if (front_.empty()) appTouch_ = AppTouch::None;
        else if (p.y < kStatusBarHeight) appTouch_ = AppTouch::System;
        else if (p.y >= kScreenHeight - kBottomEdge) appTouch_ = AppTouch::BottomEdge;
        else appTouch_ = AppTouch::App;
    }
    bool ends = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
    switch (appTouch_) {
    case AppTouch::None:
        break;
    // The status bar is SpringBoard's: a pull from there opens Notification Centre over the app.
    case AppTouch::System:
        onTouch(ScreenGestures::Surface::HomeScreen, touch, phase);
        break;
    case AppTouch::BottomEdge:
        if (!wentHome_ && appTouchStart_.y - p.y >= kHomeSwipe) {
            wentHome_ = true;
            goHome();
        } else if (ends && !wentHome_) {
            // A tap on the bottom strip is still the app's.
            forward(appsurface::Type::TouchDown, appTouchStart_);
            forward(appsurface::Type::TouchUp, appTouchStart_);
        }
        break;
    case AppTouch::App:
        forward(phase == UITouchPhase::Began   ? appsurface::Type::TouchDown
                : phase == UITouchPhase::Moved ? appsurface::Type::TouchMoved
                                               : appsurface::Type::TouchUp,
                p);
        break;
    }
    if (ends) appTouch_ = AppTouch::None;
}

bool SpringBoard::onIconTap(UITouch& touch, UITouchPhase phase) {
    CGPoint p = touch.windowLocation();
    if (phase == UITouchPhase::Began) iconTouchStart_ = p;
    if (phase != UITouchPhase::Ended || locked_ || ncOpen_ || !front_.empty()) return false;
    if (std::hypot(p.x - iconTouchStart_.x, p.y - iconTouchStart_.y) > ScreenGestures::kTapSlop) return false;
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < 24; ++i) {
        // The icon or its name below it; icon-only bundles do nothing when tapped.
        CGRect f = HomeScreenView::iconFrame(i);
        CGRect withName = CGRectMake(f.origin.x - 8, f.origin.y, f.size.width + 16, f.size.height + 20);
        if (!withName.contains(p) || apps[i].executable.empty()) continue;
        std::string reply = launchApp(apps[i].identifier);
        if (reply.rfind("error", 0) == 0) std::fprintf(stderr, "SpringBoard: %s\n", reply.c_str());
        return false;
    }
    return false;
}

bool SpringBoard::onAppKey(const std::string& key) {
    // Keys come here only while no text input of the app is first responder (typed
    // letters go to the app as text then): H is the Home button, L locks.
    if (key == "H") {
        goHome();
        return true;
    }
    if (frontApp().empty() || key == "L") return false;
    appsurface::Header h;
    h.type = appsurface::Type::Key;
    sendToApp(h, key);
    return true;
}

void SpringBoard::updateKeyboardOwner() {
    std::string app = frontApp();
    RunningApp* a = app.empty() ? nullptr : running_.find(app);
    if (a && a->typing) window_->makeFirstResponder(appHost_.get());
    else window_->clearFirstResponder(appHost_.get());
}

bool SpringBoard::sendToApp(const appsurface::Header& header, std::string_view payload) {
    std::string app = frontApp();
    if (app.empty()) return false;
    ++appInputs_;
    return running_.send(app, header, payload);
}

bool SpringBoard::appIdle() const {
    std::string app = frontApp();
    bool known = idleAnsweredBy_ == app && idleAnsweredFor_ == appInputs_;
    // Asked again at every look, so that the next look sees the app as it is then.
    if (!idleAsked_) {
        idleAsked_ = true;
        uint64_t asked = appInputs_;
        running_.ask(app, "idle", kAppAnswerSeconds, [this, app, asked](const AppAnswer& a) {
            idleAsked_ = false;
            idleAnsweredBy_ = app;
            idleAnsweredFor_ = asked;
            appSaidIdle_ = a.status == AppAnswer::Status::Answered && a.text == "1";
        });
    }
    return known && appSaidIdle_;
}

std::string SpringBoard::typeText(const std::string& text) {
    if (frontApp().empty()) return sbcontrol::formatLine("error", {std::string("no app is in front")});
    std::string error = sendTextToApp(text);
    return error.empty() ? "ok" : error;
}

std::string SpringBoard::sendTextToApp(const std::string& text) {
    std::string app = frontApp();
    appsurface::Header h;
    h.type = appsurface::Type::Text;
    for (std::string_view rest = text; !rest.empty();) {
        // Parts end on whole UTF-8 sequences.
        size_t n = std::min(rest.size(), appsurface::kMaxPayload);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
        if (!sendToApp(h, rest.substr(0, n))) return sbcontrol::formatLine("error", {app + " does not take input"});
        rest.remove_prefix(n);
    }
    return {};
}

std::string SpringBoard::pressKey(const std::string& key) {
    if (key == "home") {
        goHome();
        return "ok";
    }
    std::string name = key == "return" ? "Return" : key == "backspace" ? "Backspace" : "Escape";
    std::string app = frontApp();
    if (app.empty()) {
        window_->sendKey(name);
        return "ok";
    }
    appsurface::Header h;
    h.type = appsurface::Type::Key;
    if (!sendToApp(h, name)) return sbcontrol::formatLine("error", {app + " does not take input"});
    return "ok";
}

bool SpringBoard::handleLater(const sbcontrol::Request& r, const ControlServer::Responder& respond) {
    if (r.command == sbcontrol::Command::Post) {
        post(r, &respond);
        return true;
    }
    std::string app = frontApp();
    if (app.empty()) return false;
    using sbcontrol::Command;
    if (r.command == Command::Ui) {
        running_.ask(app, "ui", kAppAnswerSeconds, [this, app, respond](const AppAnswer& a) { respond(uiReply(app, a)); });
        return true;
    }
    if (r.command == Command::Hit) {
        // A touch reaches the app where its frame shows, but for the status bar above it.
        CGPoint p{r.numbers[0], r.numbers[1]};
        auto hit = objc::send<Strong<UIView>>(window_, "hitTest:withEvent:"_sel, p, static_cast<objc::Object*>(nullptr));
        if (hit.get() != appHost_.get() || p.y < kStatusBarHeight) return false;
        char question[96];
        std::snprintf(question, sizeof question, "hit %.17g %.17g", p.x, p.y);
        running_.ask(app, question, kAppActionAnswerSeconds, [app, respond](const AppAnswer& a) {
            if (a.status != AppAnswer::Status::Answered)
                return respond(sbcontrol::formatLine("error", {app + " does not answer"}));
            respond(sbcontrol::formatLine("ok", {"{\"process\": " + uikit::jsonString(app) + ", \"view\": " + a.text + "}"}));
        });
        return true;
    }
    if (r.command == Command::Type) {
        // Asked first, after the input before it: text goes only where a text input takes it.
        std::string text = *r.fields[0];
        running_.ask(app, "typing", kAppActionAnswerSeconds, [this, app, text, respond](const AppAnswer& a) {
            using Status = AppAnswer::Status;
            auto fail = [&](const std::string& why) { respond(sbcontrol::formatLine("error", {why})); };
            if (a.status == Status::Gone || frontApp() != app) return fail(app + " is no longer in front");
            if (a.status != Status::Answered) return fail(app + " does not answer");
            if (a.text != "1")
                return fail("nothing in " + app + " takes typed text (no text field or text view is first responder)");
            std::string error = sendTextToApp(text);
            respond(error.empty() ? std::string("ok") : error);
        });
        return true;
    }
    return false;
}

std::string SpringBoard::uiReply(const std::string& app, const AppAnswer& a) {
    using Status = AppAnswer::Status;
    if (a.status == Status::TooLarge)
        return sbcontrol::formatLine("error", {"the view tree of " + app + " passes " +
                                               std::to_string(RunningApps::kMaxAnswerBytes >> 20) +
                                               " MiB, the most ui takes from an app"});
    if (a.status == Status::Answered)
        return sbcontrol::formatLine("ok", {"{\"front\": " + uikit::jsonString(app) + ", \"unanswered\": null, " + a.text + "}"});
    // The app did not answer in time (or ended meanwhile): SpringBoard's own tree, saying so.
    std::string front = frontApp();
    std::string note = a.status == Status::NoAnswer ? uikit::jsonString(app) : std::string("null");
    return sbcontrol::formatLine("ok", {"{\"front\": " + uikit::jsonString(front.empty() ? std::string("SpringBoard") : front) +
                                        ", \"unanswered\": " + note + ", " + uikit::inspectWindowJSON(window_.get()) + "}"});
}

std::string SpringBoard::inspect() {
    return sbcontrol::formatLine(
        "ok", {"{\"front\": \"SpringBoard\", \"unanswered\": null, " + uikit::inspectWindowJSON(window_.get()) + "}"});
}

std::string SpringBoard::appStatus() const {
    std::vector<double> l = appHost_ ? appHost_->latencies() : std::vector<double>();
    std::sort(l.begin(), l.end());
    auto ms = [](double seconds) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", seconds * 1000);
        return std::string(b);
    };
    std::string app = frontApp();
    std::string out = " " + sbcontrol::encodeField(kv("front", app.empty() ? "SpringBoard" : app)) + " " +
                      sbcontrol::encodeField(kv("apps", std::to_string(running_.count())));
    // Figures not measured yet are left out, as everywhere in status.
    if (!l.empty()) {
        auto at = [&](double q) { return l[std::min(l.size() - 1, static_cast<size_t>(q * l.size()))]; };
        out += " " + sbcontrol::encodeField(kv("appLatencyMedianMs", ms(at(0.5))));
        out += " " + sbcontrol::encodeField(kv("appLatencyP99Ms", ms(at(0.99))));
    }
    if (launchLatency_ >= 0) out += " " + sbcontrol::encodeField(kv("appLaunchMs", ms(launchLatency_)));
    return out;
}

bool SpringBoard::startNotificationServer(bool replace, std::string* message) {
    if (!notificationServer_) notificationServer_ = std::make_unique<NotificationServer>();
    // A banner that runs its time closes its desktop notification as expired; one swept away, as dismissed.
    // A critical one stays open on the lock screen until it is closed or its row cleared.
    bannerController_->setOnDismiss([this](SBBulletinListItem* item, long reason) {
        if (!notificationServer_ || !item || !item->bulletin()) return;
        if (notificationServer_->isCritical(static_cast<uint32_t>(item->bulletin()->number()))) return;
        auto why =
            reason == SBBulletinBannerController::DismissTimeout ? NotificationServer::Expired : NotificationServer::Dismissed;
        notificationServer_->notificationClosed(static_cast<uint32_t>(item->bulletin()->number()), why);
    });
    NotificationServer::Delegate delegate;
    delegate.idFor = [this](const DesktopNotification& n) {
        bool listed = n.replacesID && lock_->listView()->model()->itemOfBulletin(n.replacesID);
        return static_cast<uint32_t>(listed ? n.replacesID : nextBulletinID_);
    };
    delegate.notify = [this](const DesktopNotification& n) { return postDesktopNotification(n); };
    delegate.close = [this](uint32_t id) { return removeBulletin(id); };
    return notificationServer_->start(std::move(delegate), replace, message);
}

uint32_t SpringBoard::postDesktopNotification(const DesktopNotification& n) {
    DesktopApps::Source source;
    source.identifier = n.application();
    source.appName = n.appName;
    source.desktopEntry = n.desktopEntry;
    source.image = n.image;
    source.appIcon = n.appIcon;
    // A program installed on the device posts as that app; any other gets an entry of its own.
    bool installed = apps_.find(source.identifier) && !desktopApps_.has(source.identifier);
    if (!installed) {
        bool changed = false;
        std::vector<std::string> letGo;
        const InstalledApp& app = desktopApps_.update(source, &changed, &letGo);
        if (changed) apps_.add(app);
        for (const std::string& id : letGo) apps_.remove(id);
    }

    SBLockScreenNotificationModel* model = lock_->listView()->model();
    SBBulletinListItem* listed = n.replacesID ? model->itemOfBulletin(n.replacesID) : nullptr;
    if (!listed) {
        sbcontrol::Request r;
        r.command = sbcontrol::Command::Post;
        r.fields = {source.identifier, n.title, n.message};
        post(r);
        if (!installed) desktopApps_.noteBulletin(source.identifier, nextBulletinID_ - 1);
        return static_cast<uint32_t>(nextBulletinID_ - 1);
    }
    // A replacement changes the texts where they are shown: rows and the banner on screen.
    postedAt_ = NSRunLoop::mainRunLoop()->now();
    Strong<BBBulletin> bulletin = listed->bulletin();
    bulletin->replaceTexts(NSString::string(n.title), NSString::string(n.message));
    // Recorded before it shows, as a post is, so that a restart brings back the new texts.
    if (!bulletins_.replace(bulletin->number(), n.title, n.message))
        std::fprintf(stderr, "SpringBoard: cannot record the replacement of bulletin %ld\n", bulletin->number());
    std::fprintf(stderr, "SpringBoard: bulletin %ld replaced (title %zu bytes, message %zu bytes)\n", bulletin->number(),
                 n.title.size(), n.message.size());
    lock_->listView()->reloadData();
    if (ncOpen_) nc_->setItems(model->items());
    SBBannerContextView* banner = bannerController_->currentBanner();
    SBBulletinListItem* shown = banner && banner->bannerContext() ? banner->bannerContext()->item().get() : nullptr;
    if (shown && shown->bulletin() == bulletin.get()) {
        Strong<SBBannerContext> context = SBBannerContext::make(shown);
        objc::send(banner, "setBannerContext:withReplaceReason:"_sel, static_cast<objc::Object*>(context.get()), 1L);
    } else if (!notificationServer_ || !notificationServer_->isOpen(n.replacesID)) {
        // Its banner has gone: the update comes as a banner again.
        auto bannerFeed = NSNumber::numberWithUnsignedLong(kFeedBanner);
        objc::send(bannerController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
                   static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(bannerFeed.get()));
    }
    uikit::setNeedsDisplay();
    return n.replacesID;
}

bool SpringBoard::removeBulletin(long id) {
    if (notificationServer_) notificationServer_->forget(static_cast<uint32_t>(id));
    if (!bulletins_.remove(id)) std::fprintf(stderr, "SpringBoard: cannot record the removal of bulletin %ld\n", id);
    std::string section;
    if (SBBulletinListItem* item = lock_->listView()->model()->itemOfBulletin(id); item && item->bulletin())
        if (auto s = objc::send<Strong<NSString>>(item->bulletin(), "section"_sel)) section = s->str();
    bannerController_->removeBulletin(id);
    bool listed = listController_->removeBulletin(id);
    if (listed && ncOpen_) nc_->setItems(lock_->listView()->model()->items());
    else if (listed) nc_->setNeedsItems();
    // A desktop program's entry goes with its last notification.
    if (listed && desktopApps_.bulletinGone(section, id)) apps_.remove(section);
    return listed;
}

void SpringBoard::noteRowTap(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase) {
    using Surface = ScreenGestures::Surface;
    if (phase == UITouchPhase::Began) {
        rowTouchStart_ = touch.windowLocation();
        return;
    }
    if (phase != UITouchPhase::Ended || !notificationServer_) return;
    CGPoint p = touch.windowLocation();
    if (std::fabs(p.x - rowTouchStart_.x) > ScreenGestures::kTapSlop ||
        std::fabs(p.y - rowTouchStart_.y) > ScreenGestures::kTapSlop)
        return;
    SBBulletinListItem* item = nullptr;
    if (surface == Surface::LockScreen) {
        UITableView* table = lock_->listView()->tableView();
        Strong<NSIndexPath> path = table ? table->indexPathForRowAtPoint(table->convertPointFromView(p, window_.get())) : nullptr;
        if (path) item = lock_->listView()->model()->listItemAtIndexPath(path).get();
    } else if (surface == Surface::NotificationCentre) {
        UITableView* table = nc_->tableView();
        Strong<NSIndexPath> path = table ? table->indexPathForRowAtPoint(table->convertPointFromView(p, window_.get())) : nullptr;
        item = nc_->itemAtIndexPath(path.get());
    }
    if (item && item->bulletin()) notificationServer_->defaultActionInvoked(static_cast<uint32_t>(item->bulletin()->number()));
}

void SpringBoard::closeClearedDesktopNotifications(const std::string& identifier) {
    if (!notificationServer_) return;
    for (const Strong<SBBulletinListItem>& item : lock_->listView()->model()->items()) {
        BBBulletin* b = item->bulletin();
        if (!b) continue;
        auto section = objc::send<Strong<NSString>>(b, "section"_sel);
        if (identifier.empty() || (section && section->str() == identifier)) {
            notificationServer_->notificationClosed(static_cast<uint32_t>(b->number()), NotificationServer::Dismissed);
            notificationServer_->forget(static_cast<uint32_t>(b->number()));
        }
    }
}
