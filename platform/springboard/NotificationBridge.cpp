#include "NotificationBridge.h"

#include "BBBulletin.h"
#include "BulletinFeeds.h"
#include "LockScreenView.h"
#include "NotificationCenterView.h"
#include "NotificationServer.h"
#include "SBBulletinBannerController.h"
#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationListView.h"
#include "SBLockScreenNotificationModel.h"
#include "Screen.h"

#include "platform/foundation/NSString.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

#include <cmath>

using objc::operator""_sel;
using objc::Strong;

NotificationBridge::NotificationBridge(Screen& screen, BulletinFeeds& feeds, InstalledApps& apps)
    : screen_(screen), feeds_(feeds), apps_(apps) {}
NotificationBridge::~NotificationBridge() = default;

bool NotificationBridge::start(bool replace, std::string* message) {
    if (!server_) server_ = std::make_unique<NotificationServer>();
    // A banner that runs its time closes its desktop notification as expired; one swept away, as dismissed.
    // A critical one stays open on the lock screen until it is closed or its row cleared.
    feeds_.banners()->setOnDismiss([this](SBBulletinListItem* item, long reason) {
        if (!server_ || !item || !item->bulletin()) return;
        if (server_->isCritical(static_cast<uint32_t>(item->bulletin()->number()))) return;
        auto why =
            reason == SBBulletinBannerController::DismissTimeout ? NotificationServer::Expired : NotificationServer::Dismissed;
        server_->notificationClosed(static_cast<uint32_t>(item->bulletin()->number()), why);
    });
    NotificationServer::Delegate delegate;
    delegate.idFor = [this](const DesktopNotification& n) {
        bool listed = n.replacesID && feeds_.listed(n.replacesID);
        return static_cast<uint32_t>(listed ? n.replacesID : feeds_.nextID());
    };
    delegate.notify = [this](const DesktopNotification& n) { return post(n); };
    delegate.close = [this](uint32_t id) { return remove(id); };
    return server_->start(std::move(delegate), replace, message);
}

void NotificationBridge::stop() { server_.reset(); }

uint32_t NotificationBridge::post(const DesktopNotification& n) {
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

    SBBulletinListItem* listed = n.replacesID ? feeds_.listed(n.replacesID) : nullptr;
    if (!listed) {
        long id = feeds_.post(source.identifier, n.title, n.message);
        if (!installed) desktopApps_.noteBulletin(source.identifier, id);
        return static_cast<uint32_t>(id);
    }
    // A replacement changes the texts where they are shown; one whose banner has gone
    // comes as a banner again unless its notification is still open.
    feeds_.replaceTexts(*listed, n.title, n.message, !server_ || !server_->isOpen(n.replacesID));
    return n.replacesID;
}

bool NotificationBridge::remove(long id) {
    if (server_) server_->forget(static_cast<uint32_t>(id));
    std::string section;
    bool listed = feeds_.remove(id, &section);
    // A desktop program's entry goes with its last notification.
    if (listed && desktopApps_.bulletinGone(section, id)) apps_.remove(section);
    return listed;
}

void NotificationBridge::willClear(const std::string& identifier) {
    if (!server_) return;
    for (const Strong<SBBulletinListItem>& item : feeds_.items()) {
        BBBulletin* b = item->bulletin();
        if (!b) continue;
        auto section = objc::send<Strong<NSString>>(b, "section"_sel);
        if (identifier.empty() || (section && section->str() == identifier)) {
            server_->notificationClosed(static_cast<uint32_t>(b->number()), NotificationServer::Dismissed);
            server_->forget(static_cast<uint32_t>(b->number()));
        }
    }
}

void NotificationBridge::didClear(const std::string& identifier) {
    if (identifier.empty()) {
        for (const std::string& id : desktopApps_.identifiers()) {
            desktopApps_.remove(id);
            apps_.remove(id);
        }
    } else if (desktopApps_.has(identifier)) {
        desktopApps_.remove(identifier);
        apps_.remove(identifier);
    }
}

void NotificationBridge::noteRowTap(ScreenGestures::Surface surface, UITouch& touch, UITouchPhase phase) {
    using Surface = ScreenGestures::Surface;
    if (!server_) return;
    if (phase == UITouchPhase::Began) {
        rowTouchStart_ = touch.windowLocation();
        return;
    }
    if (phase != UITouchPhase::Ended) return;
    CGPoint p = touch.windowLocation();
    if (std::fabs(p.x - rowTouchStart_.x) > ScreenGestures::kTapSlop ||
        std::fabs(p.y - rowTouchStart_.y) > ScreenGestures::kTapSlop)
        return;
    SBBulletinListItem* item = nullptr;
    if (surface == Surface::LockScreen) {
        UITableView* table = screen_.lock()->listView()->tableView();
        Strong<NSIndexPath> path =
            table ? table->indexPathForRowAtPoint(table->convertPointFromView(p, screen_.window())) : nullptr;
        if (path) item = screen_.lock()->listView()->model()->listItemAtIndexPath(path).get();
    } else if (surface == Surface::NotificationCenter) {
        UITableView* table = screen_.notificationCenter()->tableView();
        Strong<NSIndexPath> path =
            table ? table->indexPathForRowAtPoint(table->convertPointFromView(p, screen_.window())) : nullptr;
        item = screen_.notificationCenter()->itemAtIndexPath(path.get());
    }
    if (item && item->bulletin()) server_->defaultActionInvoked(static_cast<uint32_t>(item->bulletin()->number()));
}
