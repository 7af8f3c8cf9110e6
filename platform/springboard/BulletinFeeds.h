#pragma once
// Bulletins on their way to the screen: a post is kept in the bulletin store, then
// handed to the banner feed and the lock screen's list feed, and sorted into
// Notification Centre. Bulletins kept across a restart come back at start; clearing
// takes them from every feed and from the store.
#include "platform/springboard/BulletinStore.h"
#include "platform/springboard/ControlProtocol.h"

#include "platform/objc/Object.h"

#include <functional>
#include <string>
#include <vector>

class BBObserver;
class InstalledApps;
class SBBannerContextView;
class SBBulletinBannerController;
class SBBulletinListItem;
class SBLockScreenNotificationListController;
class Screen;

class BulletinFeeds {
public:
    BulletinFeeds(Screen& screen, InstalledApps& apps);
    ~BulletinFeeds();
    BulletinFeeds(const BulletinFeeds&) = delete;
    BulletinFeeds& operator=(const BulletinFeeds&) = delete;

    // Makes the feeds over the screen's layers (after Screen::build); onPresent runs for
    // each banner put on screen. Held banners stay up until dismissed.
    void build(std::function<void(SBBannerContextView*)> onPresent, bool holdBanners);
    // Runs before a clear takes the rows of one app (or of all, when empty) and after.
    void setOnClear(std::function<void(const std::string&)> before, std::function<void(const std::string&)> after);

    // Posts a bulletin: kept first, then shown; its id.
    // kept, when given, hears the bulletin's number as soon as the store has it, before
    // the banner, the lists and the observers (speech among them) run.
    long post(const sbcontrol::Field& section, const sbcontrol::Field& title, const sbcontrol::Field& message,
              const std::function<void(long id)>& kept = {});
    // New texts for a listed bulletin, where they are shown: its rows and the banner on
    // screen; with bannerAgain, a bulletin whose banner has gone comes as a banner again.
    void replaceTexts(SBBulletinListItem& listed, const std::string& title, const std::string& message, bool bannerAgain);
    // The bulletin leaves the store, banners, the lock screen and Notification Centre;
    // false when it was not listed. *section is its section, read while it still was.
    bool remove(long id, std::string* section);
    // Puts the bulletin store's bulletins back into the lock screen's list (at start).
    void restore();
    void clearAll();
    // One app's notifications leave the lock screen and Notification Centre.
    void clearApp(const std::string& identifier);

    // The listed item of a bulletin, or null.
    SBBulletinListItem* listed(long id) const;
    // Listed bulletins, newest first.
    std::vector<objc::Strong<SBBulletinListItem>> items() const;
    size_t count() const;
    // The id the next post gets.
    long nextID() const { return nextID_; }
    SBBulletinBannerController* banners() const { return bannerController_.get(); }

private:
    objc::Strong<SBBulletinListItem> makeItem(objc::Object* bulletin);

    Screen& screen_;                                                      // the layers that show them
    InstalledApps& apps_;                                                 // names and icons of their apps
    objc::Strong<SBBulletinBannerController> bannerController_;           // banners
    objc::Strong<SBLockScreenNotificationListController> listController_; // lock-screen list
    objc::Strong<BBObserver> observer_;                                   // hands bulletins over
    BulletinStore store_;                                                 // the bulletins kept across restarts
    long nextID_ = 1;                                                     // for the next bulletin
    std::function<void(const std::string&)> willClear_;                   // see setOnClear()
    std::function<void(const std::string&)> didClear_;                    // see setOnClear()
};
