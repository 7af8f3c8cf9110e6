#pragma once
// Puts each new bulletin at the top of the lock screen's list.
#include "platform/objc/Runtime.h"

#include <functional>
#include <string>
#include <vector>

class SBBulletinListItem;
class SBLockScreenNotificationListView;

class SBLockScreenNotificationListController : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationListController)
public:
    SBLockScreenNotificationListController();
    ~SBLockScreenNotificationListController() override;

    void setListView(SBLockScreenNotificationListView* view) { listView_ = view; }
    void setItemMaker(std::function<objc::Strong<SBBulletinListItem>(objc::Object* bulletin)> f) { makeItem_ = std::move(f); }
    // Told after each change of the list.
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

    // "observer:addBulletin:forFeed:": the item goes into the list view's model, newest first.
    void observerAddBulletinForFeed(objc::Object* observer, objc::Object* bulletin, objc::Object* feed);
    // Bulletins kept from before a restart go back into the list, oldest first;
    // they are not new, so they do not pass through "observer:addBulletin:forFeed:".
    void restoreBulletins(const std::vector<objc::Strong<objc::Object>>& oldestFirst);
    // Every notification leaves the list.
    void clear();
    // The notifications of one app (its bundle identifier) leave the list.
    void clearApp(const std::string& identifier);
    // The notification of one bulletin (by number) leaves the list; false when it was not there.
    bool removeBulletin(long number);

private:
    objc::Strong<SBLockScreenNotificationListView> listView_;                 // the lock screen's list
    std::function<objc::Strong<SBBulletinListItem>(objc::Object*)> makeItem_; // bulletin -> item
    std::function<void()> onChange_;                                          // after a change
};
