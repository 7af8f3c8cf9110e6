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

    void addItem(SBBulletinListItem* item);
    void removeAll();
    // Removes the items whose bulletin's section is this bundle identifier.
    void removeItemsOfApp(const std::string& identifier);
    // Removes the item of the bulletin with this number; false when none has it.
    bool removeItemOfBulletin(long number);
    // The item of the bulletin with this number, or null.
    SBBulletinListItem* itemOfBulletin(long number) const;
    const std::vector<objc::Strong<SBBulletinListItem>>& items() const { return items_; }

private:
    std::vector<objc::Strong<SBBulletinListItem>> items_;   // newest first
};
