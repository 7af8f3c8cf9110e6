#include "SpringBoard.h"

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
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

using objc::operator""_sel;

using objc::Strong;

namespace {

constexpr double kScreenWidth = 320;
constexpr double kScreenHeight = 568;
constexpr double kFrameInterval = 1.0 / 60;
// Moves of an injected drag.
constexpr int kDragSteps = 12;
// Feeds of the bulletin board: banners and the lock screen.
constexpr unsigned long kFeedBanner = 1u << 3;
constexpr unsigned long kFeedLockScreen = 1u << 2;

double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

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
}

bool SpringBoard::start(bool window, std::string* error) {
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

    window_->makeKeyAndVisible();
    window_->renderFrame();
    drawnGeneration_ = uikit::displayGeneration();
    NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true, [this](NSTimer*) { frameTick(); });
    NSTimer::scheduledTimerWithTimeInterval(10, true, [this](NSTimer*) {
        lock_->updateClock();
        home_->updateClock();
    });

    if (!server_.start(device::path(sbcontrol::kSocketPath), [this](const sbcontrol::Request& r) { return handle(r); })) {
        if (error) *error = std::string("cannot listen at ") + device::path(sbcontrol::kSocketPath);
        return false;
    }
    return true;
}

Strong<SBBulletinListItem> SpringBoard::makeItem(objc::Object* bulletin) {
    auto b = objc::cast<BBBulletin>(bulletin);
    if (!b) return nullptr;
    auto section = objc::send<Strong<NSString>>(b, "section"_sel);
    std::string id = section ? section->str() : std::string();
    return SBBulletinListItem::make(b, apps_.iconFor(id), apps_.nameFor(id));
}

size_t SpringBoard::bulletinCount() const {
    auto model = lock_ ? lock_->listView()->model() : nullptr;
    return model ? model->items().size() : 0;
}

bool SpringBoard::idle() const {
    if (uikit::hasRunningAnimations()) return false;
    if (bannerController_ && bannerController_->busy()) return false;
    for (UITableView* t : {lock_->listView()->tableView(), nc_->tableView()})
        if (t && t->isAnimatingScroll()) return false;
    return true;
}

std::string SpringBoard::post(const sbcontrol::Request& r) {
    postedAt_ = NSRunLoop::mainRunLoop()->now();
    auto text = [](const sbcontrol::Field& f) { return f ? NSString::string(*f) : Strong<NSString>(); };
    long id = nextBulletinID_++;
    Strong<BBBulletin> bulletin = BBBulletin::make(text(r.fields[0]), text(r.fields[1]), text(r.fields[2]), id, wallClock());
    // The log names the app and the sizes; what a notification says stays out of it.
    std::fprintf(stderr, "SpringBoard: bulletin %ld from %s (title %zu bytes, message %zu bytes)\n", id,
                 r.fields[0] ? r.fields[0]->c_str() : "-", r.fields[1] ? r.fields[1]->size() : 0,
                 r.fields[2] ? r.fields[2]->size() : 0);
    auto bannerFeed = NSNumber::numberWithUnsignedLong(kFeedBanner);
    auto lockFeed = NSNumber::numberWithUnsignedLong(kFeedLockScreen);
    objc::send(bannerController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(bannerFeed.get()));
    objc::send(listController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(lockFeed.get()));
    if (ncOpen_) nc_->setItems(lock_->listView()->model()->items());
    return sbcontrol::formatLine("ok", {std::to_string(id)});
}

void SpringBoard::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    if (locked) {
        bannerController_->clear();
        setNotificationCentreOpen(false);
        lock_->updateClock();
    }
    lock_->setSlideOffset(0, false);
    UIView::performWithoutAnimation([&] { lock_->setHidden(!locked); });
    uikit::setNeedsDisplay();
}

void SpringBoard::setNotificationCentreOpen(bool open) {
    if (open == ncOpen_) return;
    ncOpen_ = open;
    CGRect shown = CGRectMake(0, 0, kScreenWidth, kScreenHeight);
    CGRect above = CGRectMake(0, -kScreenHeight, kScreenWidth, kScreenHeight);
    if (open) {
        nc_->setItems(lock_->listView()->model()->items());
        UIView::performWithoutAnimation([&] { nc_->setFrame(above); nc_->setHidden(false); });
        UIView::animateWithDuration(0.3, [this, shown] { nc_->setFrame(shown); }, {}, 0, UIViewAnimationCurve::EaseOut);
    } else {
        objc::Weak<NotificationCenterView> weak(nc_.get());
        UIView::animateWithDuration(0.25, [this, above] { nc_->setFrame(above); },
                                    [this, weak](bool) {
                                        if (!ncOpen_ && weak.get()) weak.get()->setHidden(true);
                                    },
                                    0, UIViewAnimationCurve::EaseIn);
    }
}

void SpringBoard::clearAll() {
    closeClearedDesktopNotifications({});
    bannerController_->clear();
    listController_->clear();
    nc_->setItems({});
    // Give the freed pages of a large burst back to the system.
    malloc_trim(0);
}

void SpringBoard::clearApp(const std::string& identifier) {
    closeClearedDesktopNotifications(identifier);
    listController_->clearApp(identifier);
    nc_->setItems(lock_->listView()->model()->items());
    std::fprintf(stderr, "SpringBoard: cleared the notifications of %s\n", identifier.c_str());
}

std::string SpringBoard::status() const {
    std::string libs;
    for (const std::string& p : extensions_) {
        if (!libs.empty()) libs += ",";
        libs += p.substr(p.rfind('/') + 1);
    }
    char latency[32], render[32];
    std::snprintf(latency, sizeof latency, "%.2f", bannerLatency_ * 1000);
    std::snprintf(render, sizeof render, "%.3f", recentRender_ * 1000);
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
    if (bannerLatency_ >= 0) fields.push_back(kv("bannerLatencyMs", latency));
    if (notificationServer_) fields.push_back(kv("notificationServer", notificationServer_->stateName()));
    return sbcontrol::formatLine("ok", fields);
}

std::string SpringBoard::handle(const sbcontrol::Request& r) {
    using sbcontrol::Command;
    auto ok = [] { return std::string("ok"); };
    switch (r.command) {
    case Command::Ping: return sbcontrol::formatLine("ok", {std::to_string(getpid())});
    case Command::Status: return status();
    case Command::Post: return post(r);
    case Command::Lock: setLocked(true); return ok();
    case Command::Unlock: setLocked(false); return ok();
    case Command::NotificationCentre: setNotificationCentreOpen(r.flag); return ok();
    case Command::Scroll:
        if (ncOpen_) nc_->scrollBy(r.number);
        else if (locked_) lock_->listView()->scrollBy(r.number);
        else return sbcontrol::formatLine("error", {std::string("nothing to scroll on the home screen")});
        return ok();
    case Command::Screenshot:
        if (!window_->screenshot(*r.fields[0])) return sbcontrol::formatLine("error", {std::string("cannot write the screenshot")});
        return ok();
    case Command::Clear: clearAll(); return ok();
    case Command::Dismiss: bannerController_->dismissCurrent(SBBulletinBannerController::DismissUser); return ok();
    case Command::Tap:
        window_->sendTouch({r.numbers[0], r.numbers[1]}, static_cast<int>(r.numbers[2]));
        return ok();
    case Command::Drag:
        window_->sendDrag({r.numbers[0], r.numbers[1]}, {r.numbers[2], r.numbers[3]}, kDragSteps);
        return ok();
    }
    return sbcontrol::formatLine("error", {std::string("unknown command")});
}

void SpringBoard::onTouch(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase) {
    using Gesture = ScreenGestures::Gesture;
    if (notificationServer_) noteRowTap(surface, touch, phase);
    sbcontrol::Request r;
    Gesture g = gestures_.feed(surface, phase, touch.windowLocation(), touch.tapCount());
    // The lock screen follows a sideways slide and springs back when it is let go short.
    if (surface == ScreenGestures::Surface::LockScreen) {
        bool lifted = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
        lock_->setSlideOffset(gestures_.lockScreenSlide(), lifted);
    }
    switch (g) {
    case Gesture::None: return;
    case Gesture::OpenNotificationCentre: r.command = sbcontrol::Command::NotificationCentre; r.flag = true; break;
    case Gesture::CloseNotificationCentre: r.command = sbcontrol::Command::NotificationCentre; r.flag = false; break;
    case Gesture::Unlock: r.command = sbcontrol::Command::Unlock; break;
    case Gesture::DismissBanner: r.command = sbcontrol::Command::Dismiss; break;
    }
    handle(r);
}

void SpringBoard::onKey(const std::string& key) {
    if (key != "L") return;
    sbcontrol::Request r;
    r.command = sbcontrol::Command::Lock;
    handle(r);
}

void SpringBoard::watchBannerFirstFrame(SBBannerContextView* banner) {
    awaitingFirstFrame_ = banner;
    bannerLatency_ = -1;
}

void SpringBoard::frameTick() {
    // A window draws its own frames; offscreen, frames are drawn here while anything changes.
    if (windowMode_ && window_->isOnScreen()) return;
    bool changed = uikit::displayGeneration() != drawnGeneration_ || uikit::hasRunningAnimations();
    if (!changed) return;
    auto t0 = std::chrono::steady_clock::now();
    window_->renderFrame();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    drawnGeneration_ = uikit::displayGeneration();
    noteFrame(took);
}

void SpringBoard::noteFrame(double took) {
    ++frames_;
    renderSeconds_ += took;
    recentRender_ = recentRender_ == 0 ? took : recentRender_ * 0.9 + took * 0.1;
    if (SBBannerContextView* b = awaitingFirstFrame_.get()) {
        if (b->presentationFrame().maxY() > 0) {
            bannerLatency_ = NSRunLoop::mainRunLoop()->now() - postedAt_;
            awaitingFirstFrame_.reset();
        }
    }
}

bool SpringBoard::startNotificationServer(bool replace, std::string* message) {
    if (!notificationServer_) notificationServer_ = std::make_unique<NotificationServer>();
    // A banner that runs its time closes its desktop notification as expired; one swept away, as dismissed.
    // A critical one stays open on the lock screen until it is closed or its row cleared.
    bannerController_->setOnDismiss([this](SBBulletinListItem* item, long reason) {
        if (!notificationServer_ || !item || !item->bulletin()) return;
        if (notificationServer_->isCritical(static_cast<uint32_t>(item->bulletin()->number()))) return;
        auto why = reason == SBBulletinBannerController::DismissTimeout ? NotificationServer::Expired : NotificationServer::Dismissed;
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
    source.identifier = !n.desktopEntry.empty() ? n.desktopEntry : !n.appName.empty() ? n.appName : std::string("org.freedesktop.Notifications");
    source.appName = n.appName;
    source.desktopEntry = n.desktopEntry;
    source.image = n.image;
    source.appIcon = n.appIcon;
    // A program installed on the device posts as that app; any other gets an entry of its own.
    bool installed = apps_.find(source.identifier) && !desktopApps_.has(source.identifier);
    if (!installed) {
        bool changed = false;
        const InstalledApp& app = desktopApps_.update(source, &changed);
        if (changed) apps_.add(app);
    }

    SBLockScreenNotificationModel* model = lock_->listView()->model();
    SBBulletinListItem* listed = n.replacesID ? model->itemOfBulletin(n.replacesID) : nullptr;
    if (!listed) {
        sbcontrol::Request r;
        r.command = sbcontrol::Command::Post;
        r.fields = {source.identifier, n.title, n.message};
        post(r);
        return static_cast<uint32_t>(nextBulletinID_ - 1);
    }
    // A replacement changes the texts where they are shown: rows and the banner on screen.
    postedAt_ = NSRunLoop::mainRunLoop()->now();
    Strong<BBBulletin> bulletin = listed->bulletin();
    bulletin->replaceTexts(NSString::string(n.title), NSString::string(n.message));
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
    bannerController_->removeBulletin(id);
    bool listed = listController_->removeBulletin(id);
    if (listed && ncOpen_) nc_->setItems(lock_->listView()->model()->items());
    return listed;
}

void SpringBoard::noteRowTap(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase) {
    using Surface = ScreenGestures::Surface;
    if (phase == UITouchPhase::Began) { rowTouchStart_ = touch.windowLocation(); return; }
    if (phase != UITouchPhase::Ended || !notificationServer_) return;
    CGPoint p = touch.windowLocation();
    if (std::fabs(p.x - rowTouchStart_.x) > ScreenGestures::kTapSlop || std::fabs(p.y - rowTouchStart_.y) > ScreenGestures::kTapSlop) return;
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
        if (identifier.empty() || (section && section->str() == identifier))
            notificationServer_->notificationClosed(static_cast<uint32_t>(b->number()), NotificationServer::Dismissed);
    }
}
