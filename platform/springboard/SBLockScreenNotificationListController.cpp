/*
 * Turns bulletins into list items and keeps the model, the table and the change callback in step.
 * Each operation alters the list view's model first, then tells the view, then runs onChange_, so
 * the callback sees the finished list. The model is fetched from the view on every call rather
 * than stored, so a model swapped in the view is picked up. Until the list view is set, and the
 * item maker too where items are added, the calls do nothing.
 */
#include "SBLockScreenNotificationListController.h"

#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationListView.h"
#include "SBLockScreenNotificationModel.h"

OBJC_CLASS_DEFINE(SBLockScreenNotificationListController, objc::NSObject)

SBLockScreenNotificationListController::SBLockScreenNotificationListController() = default;
SBLockScreenNotificationListController::~SBLockScreenNotificationListController() = default;

void SBLockScreenNotificationListController::registerMethods(objc::ClassBuilder<SBLockScreenNotificationListController>& b) {
    b.method<&SBLockScreenNotificationListController::observerAddBulletinForFeed>("observer:addBulletin:forFeed:");
}

void SBLockScreenNotificationListController::observerAddBulletinForFeed(objc::Object*, objc::Object* bulletin, objc::Object*) {
    if (!bulletin || !makeItem_ || !listView_) return;
    objc::Strong<SBBulletinListItem> item = makeItem_(bulletin);
    objc::Strong<SBLockScreenNotificationModel> model = listView_->model();
    if (!item || !model) return;
    // The model must hold the item before the row is inserted, because the cell for row 0 is
    // filled from the model.
    model->addItem(item);
    // Only the new row is placed: a reload would ask every row again, each post.
    listView_->insertNewestRow();
    if (onChange_) onChange_();
}

void SBLockScreenNotificationListController::restoreBulletins(const std::vector<objc::Strong<objc::Object>>& oldestFirst) {
    if (!makeItem_ || !listView_ || oldestFirst.empty()) return;
    objc::Strong<SBLockScreenNotificationModel> model = listView_->model();
    if (!model) return;
    // Adding in this order leaves the last bulletin at row 0. Bulletins for which the maker gives
    // no item are skipped, and one reload afterwards covers the whole batch.
    for (const objc::Strong<objc::Object>& b : oldestFirst)
        if (objc::Strong<SBBulletinListItem> item = makeItem_(b.get())) model->addItem(item);
    listView_->reloadData();
    if (onChange_) onChange_();
}

void SBLockScreenNotificationListController::clearApp(const std::string& identifier) {
    if (!listView_) return;
    // The reload and the callback follow even when no item matched, unlike removeBulletin, which
    // reports only a real removal.
    if (auto model = listView_->model()) model->removeItemsOfApp(identifier);
    listView_->reloadData();
    if (onChange_) onChange_();
}

void SBLockScreenNotificationListController::clear() {
    if (!listView_) return;
    if (auto model = listView_->model()) model->removeAll();
    listView_->reloadData();
    if (onChange_) onChange_();
}

bool SBLockScreenNotificationListController::removeBulletin(long number) {
    // The checks run left to right, so the removal is tried only with a view and a model present.
    // A number that isn't found leaves the table and the callback untouched.
    if (!listView_ || !listView_->model() || !listView_->model()->removeItemOfBulletin(number)) return false;
    listView_->reloadData();
    if (onChange_) onChange_();
    return true;
}
