#pragma once
// The notifications waiting on the lock screen, newest first.
#include "platform/objc/Runtime.h"

#include <string>
#include <vector>

class NSIndexPath;
class SBBulletinListItem;

class SBLockScreenNotificationModel : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationModel)
public:
    SBLockScreenNotificationModel();
    ~SBLockScreenNotificationModel() override;

    // "listItemAtIndexPath:": the item of that row (section 0), or null.
    objc::Strong<SBBulletinListItem> listItemAtIndexPath(NSIndexPath* indexPath);
    // "count".
    long count();

    // Adds the newest item, at row 0.
    void addItem(SBBulletinListItem* item);
    void removeAll();
    // Removes the items whose bulletin's section is this bundle identifier.
    void removeItemsOfApp(const std::string& identifier);
    // The items, newest first (a copy).
    std::vector<objc::Strong<SBBulletinListItem>> items() const;
    size_t size() const { return items_.size(); }
    // The newest item, or null.
    objc::Strong<SBBulletinListItem> newest() const;
    // Removes the item of the bulletin with this number; false when none has it.
    bool removeItemOfBulletin(long number);
    // The item of the bulletin with this number, or null.
    SBBulletinListItem* itemOfBulletin(long number) const;

private:
    // Oldest first, so that a new item is appended rather than moving all the others;
    // row r is items_[size - 1 - r].
    std::vector<objc::Strong<SBBulletinListItem>> items_;
};
