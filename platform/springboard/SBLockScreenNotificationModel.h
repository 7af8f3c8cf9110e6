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
    const std::vector<objc::Strong<SBBulletinListItem>>& items() const { return items_; }

private:
    std::vector<objc::Strong<SBBulletinListItem>> items_;   // newest first
};
