#include "SBLockScreenNotificationModel.h"

#include "BBBulletin.h"
#include "SBBulletinListItem.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/NSIndexPath.h"

using objc::operator""_sel;

OBJC_CLASS_DEFINE(SBLockScreenNotificationModel, objc::NSObject)

SBLockScreenNotificationModel::SBLockScreenNotificationModel() = default;
SBLockScreenNotificationModel::~SBLockScreenNotificationModel() = default;

void SBLockScreenNotificationModel::registerMethods(objc::ClassBuilder<SBLockScreenNotificationModel>& b) {
    b.method<&SBLockScreenNotificationModel::listItemAtIndexPath>("listItemAtIndexPath:");
    b.method<&SBLockScreenNotificationModel::count>("count");
}

objc::Strong<SBBulletinListItem> SBLockScreenNotificationModel::listItemAtIndexPath(NSIndexPath* indexPath) {
    // The row is checked for a negative value before the cast, which would turn -1 into a huge
    // index.
    if (!indexPath || indexPath->section() != 0 || indexPath->row() < 0) return nullptr;
    size_t row = static_cast<size_t>(indexPath->row());
    // With three items, row 0 gives items_[2] and row 2 gives items_[0]. The size check comes
    // first, as the subtraction would wrap for a larger row.
    return row < items_.size() ? items_[items_.size() - 1 - row] : nullptr;
}

long SBLockScreenNotificationModel::count() { return static_cast<long>(items_.size()); }

void SBLockScreenNotificationModel::addItem(SBBulletinListItem* item) {
    // Null is dropped here, so the other methods can use each stored item without checking it.
    // Duplicates are not looked for.
    if (item) items_.push_back(objc::Strong<SBBulletinListItem>(item));
}

std::vector<objc::Strong<SBBulletinListItem>> SBLockScreenNotificationModel::items() const {
    return {items_.rbegin(), items_.rend()};
}

objc::Strong<SBBulletinListItem> SBLockScreenNotificationModel::newest() const {
    return items_.empty() ? nullptr : items_.back();
}

void SBLockScreenNotificationModel::removeItemsOfApp(const std::string& identifier) {
    std::erase_if(items_, [&](const objc::Strong<SBBulletinListItem>& item) {
        auto section = objc::send<objc::Strong<NSString>>(item->bulletin(), "section"_sel);
        // A bulletin without a section compares as the empty string, so it stays unless the
        // identifier is empty too.
        return (section ? section->str() : std::string()) == identifier;
    });
}

void SBLockScreenNotificationModel::removeAll() {
    items_.clear();
    // Clearing keeps the vector's capacity; this asks for the memory back as well.
    items_.shrink_to_fit();
}

bool SBLockScreenNotificationModel::removeItemOfBulletin(long number) {
    return std::erase_if(items_, [&](const objc::Strong<SBBulletinListItem>& item) {
               return item->bulletin() && item->bulletin()->number() == number;
           }) > 0;
}

// Searches from the oldest item on. The pointer returned carries no ownership, so hold it in a
// Strong if the item might be removed while in use.
SBBulletinListItem* SBLockScreenNotificationModel::itemOfBulletin(long number) const {
    for (const objc::Strong<SBBulletinListItem>& item : items_)
        if (item->bulletin() && item->bulletin()->number() == number) return item.get();
    return nullptr;
}
