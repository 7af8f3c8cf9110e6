#include "BulletinFeeds.h"

#include "BBBulletin.h"
#include "InstalledApps.h"
#include "LockScreenView.h"
#include "NotificationCenterView.h"
#include "SBBannerContextView.h"
#include "SBBulletinBannerController.h"
#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationListController.h"
#include "SBLockScreenNotificationListView.h"
#include "SBLockScreenNotificationModel.h"
#include "Screen.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using objc::operator""_sel;
using objc::Strong;

namespace {

// Feeds of the bulletin board: banners and the lock screen.
constexpr unsigned long kFeedBanner = 1u << 3;
constexpr unsigned long kFeedLockScreen = 1u << 2;

double wallClock() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

Strong<NSString> text(const sbcontrol::Field& f) { return f ? NSString::string(*f) : Strong<NSString>(); }

} // namespace

BulletinFeeds::BulletinFeeds(Screen& screen, InstalledApps& apps) : screen_(screen), apps_(apps) {}
BulletinFeeds::~BulletinFeeds() = default;

void BulletinFeeds::build(std::function<void(SBBannerContextView*)> onPresent, bool holdBanners) {
    observer_ = objc::make<BBObserver>();
    auto maker = [this](objc::Object* b) { return makeItem(b); };
    bannerController_ = objc::make<SBBulletinBannerController>();
    bannerController_->setContainer(screen_.bannerLayer());
    bannerController_->setItemMaker(maker);
    bannerController_->setCanPresent([this] { return !screen_.locked(); });
    if (holdBanners) bannerController_->setHoldsBanners(true);
    bannerController_->setOnPresent(std::move(onPresent));
    listController_ = objc::make<SBLockScreenNotificationListController>();
    listController_->setListView(screen_.lock()->listView());
    listController_->setItemMaker(maker);
}

void BulletinFeeds::setOnClear(std::function<void(const std::string&)> before, std::function<void(const std::string&)> after) {
    willClear_ = std::move(before);
    didClear_ = std::move(after);
}

Strong<SBBulletinListItem> BulletinFeeds::makeItem(objc::Object* bulletin) {
    auto b = objc::cast<BBBulletin>(bulletin);
    if (!b) return nullptr;
    auto section = objc::send<Strong<NSString>>(b, "section"_sel);
    std::string id = section ? section->str() : std::string();
    const InstalledApp* app = apps_.find(id);
    if (app && app->slot) return SBBulletinListItem::make(b, app->slot, app->name);
    return SBBulletinListItem::make(b, apps_.iconFor(id), apps_.nameFor(id));
}

long BulletinFeeds::post(const sbcontrol::Field& section, const sbcontrol::Field& title, const sbcontrol::Field& message,
                         const std::function<void(long id)>& kept) {
    screen_.stats().notePosted(NSRunLoop::mainRunLoop()->now());
    long id = nextID_++;
    double date = wallClock();
    Strong<BBBulletin> bulletin = BBBulletin::make(text(section), text(title), text(message), id, date);
    // Kept before anything shows it, so that no restart loses it.
    if (!store_.append({id, date, section, title, message}))
        std::fprintf(stderr, "SpringBoard: cannot keep bulletin %ld in the bulletin store\n", id);
    // The log names the app and the sizes; what a notification says stays out of it.
    std::fprintf(stderr, "SpringBoard: bulletin %ld from %s (title %zu bytes, message %zu bytes)\n", id,
                 section ? section->c_str() : "-", title ? title->size() : 0, message ? message->size() : 0);
    if (kept) kept(id);
    auto bannerFeed = NSNumber::numberWithUnsignedLong(kFeedBanner);
    auto lockFeed = NSNumber::numberWithUnsignedLong(kFeedLockScreen);
    objc::send(bannerController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(bannerFeed.get()));
    auto model = screen_.lock()->listView()->model();
    size_t listed = model ? model->size() : 0;
    objc::send(listController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
               static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(lockFeed.get()));
    if (model) {
        // One new item goes into its section, shown or not, so that opening has nothing to
        // sort; anything else rebuilds Notification Centre's list (at its next opening when closed).
        NotificationCenterView* nc = screen_.notificationCenter();
        if (model->size() == listed + 1) nc->addItem(model->newest());
        else if (screen_.notificationCenterOpen()) nc->setItems(model->items());
        else nc->setNeedsItems();
    }
    return id;
}

void BulletinFeeds::replaceTexts(SBBulletinListItem& listed, const std::string& title, const std::string& message,
                                 bool bannerAgain) {
    screen_.stats().notePosted(NSRunLoop::mainRunLoop()->now());
    Strong<BBBulletin> bulletin = listed.bulletin();
    bulletin->replaceTexts(NSString::string(title), NSString::string(message));
    // Recorded before it shows, as a post is, so that a restart brings back the new texts.
    if (!store_.replace(bulletin->number(), title, message))
        std::fprintf(stderr, "SpringBoard: cannot record the replacement of bulletin %ld\n", bulletin->number());
    std::fprintf(stderr, "SpringBoard: bulletin %ld replaced (title %zu bytes, message %zu bytes)\n", bulletin->number(),
                 title.size(), message.size());
    screen_.lock()->listView()->reloadData();
    if (screen_.notificationCenterOpen()) screen_.notificationCenter()->setItems(items());
    SBBannerContextView* banner = bannerController_->currentBanner();
    SBBulletinListItem* shown = banner && banner->bannerContext() ? banner->bannerContext()->item().get() : nullptr;
    if (shown && shown->bulletin() == bulletin.get()) {
        Strong<SBBannerContext> context = SBBannerContext::make(shown);
        objc::send(banner, "setBannerContext:withReplaceReason:"_sel, static_cast<objc::Object*>(context.get()), 1L);
    } else if (bannerAgain) {
        // Its banner has gone: the update comes as a banner again.
        auto bannerFeed = NSNumber::numberWithUnsignedLong(kFeedBanner);
        objc::send(bannerController_, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(observer_.get()),
                   static_cast<objc::Object*>(bulletin.get()), static_cast<objc::Object*>(bannerFeed.get()));
    }
    uikit::setNeedsDisplay();
}

bool BulletinFeeds::remove(long id, std::string* section) {
    if (!store_.remove(id)) std::fprintf(stderr, "SpringBoard: cannot record the removal of bulletin %ld\n", id);
    if (SBBulletinListItem* item = listed(id); item && item->bulletin())
        if (auto s = objc::send<Strong<NSString>>(item->bulletin(), "section"_sel)) *section = s->str();
    bannerController_->removeBulletin(id);
    bool wasListed = listController_->removeBulletin(id);
    if (wasListed && screen_.notificationCenterOpen()) screen_.notificationCenter()->setItems(items());
    else if (wasListed) screen_.notificationCenter()->setNeedsItems();
    return wasListed;
}

void BulletinFeeds::restore() {
    std::vector<Strong<objc::Object>> restored;
    for (const StoredBulletin& b : store_.open(device::path(BulletinStore::kPath))) {
        restored.push_back(BBBulletin::make(text(b.section), text(b.title), text(b.message), b.id, b.date));
        nextID_ = std::max(nextID_, b.id + 1);
    }
    listController_->restoreBulletins(restored);
    // Sorted into Notification Centre's sections now, at start, rather than at its first opening.
    screen_.notificationCenter()->setItems(items());
    if (!restored.empty()) std::fprintf(stderr, "SpringBoard: %zu bulletins from the bulletin store\n", restored.size());
}

void BulletinFeeds::clearAll() {
    if (willClear_) willClear_({});
    store_.removeAll();
    bannerController_->clear();
    listController_->clear();
    screen_.notificationCenter()->setItems({});
    if (didClear_) didClear_({});
    // Give the freed pages of a large burst back to the system.
    malloc_trim(0);
}

void BulletinFeeds::clearApp(const std::string& identifier) {
    if (willClear_) willClear_(identifier);
    store_.removeApp(identifier);
    listController_->clearApp(identifier);
    screen_.notificationCenter()->setItems(items());
    if (didClear_) didClear_(identifier);
    std::fprintf(stderr, "SpringBoard: cleared the notifications of %s\n", identifier.c_str());
}

SBBulletinListItem* BulletinFeeds::listed(long id) const { return screen_.lock()->listView()->model()->itemOfBulletin(id); }

std::vector<Strong<SBBulletinListItem>> BulletinFeeds::items() const { return screen_.lock()->listView()->model()->items(); }

size_t BulletinFeeds::count() const {
    auto model = screen_.lock() ? screen_.lock()->listView()->model() : nullptr;
    return model ? model->size() : 0;
}
