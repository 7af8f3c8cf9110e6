#include "StandIns.h"

using objc::Object;
using objc::SEL;
using objc::Strong;

// Returns a reference to a single record created on first use, so a test can clear every counter
// by assigning a fresh StockCalls to it.
StockCalls& stock() {
    static StockCalls s;
    return s;
}

OBJC_CLASS_DEFINE(SBBulletinListItem, objc::NSObject)
void SBBulletinListItem::registerMethods(objc::ClassBuilder<SBBulletinListItem>& b) {
    b.method<&SBBulletinListItem::iconImage>("iconImage");
}

OBJC_CLASS_DEFINE(SBUIBannerContext, objc::NSObject)
void SBUIBannerContext::registerMethods(objc::ClassBuilder<SBUIBannerContext>& b) { b.method<&SBUIBannerContext::item>("item"); }

OBJC_CLASS_DEFINE(SBBannerContextView, UIView)
void SBBannerContextView::registerMethods(objc::ClassBuilder<SBBannerContextView>& b) {
    b.method<&SBBannerContextView::initWithFrame>("initWithFrame:");
    b.method<&SBBannerContextView::noteWillAppear>("noteWillAppear");
    // A selector has one colon per argument, so this two-argument method needs both parts of the
    // name exactly as written.
    b.method<&SBBannerContextView::setBannerContextWithReplaceReason>("setBannerContext:withReplaceReason:");
    b.method<&SBBannerContextView::_layoutBackdropView>("_layoutBackdropView");
    b.method<&SBBannerContextView::noteDidDismissWithReason>("noteDidDismissWithReason:");
}
// The content view is added before returning, so code that runs after this initializer already
// finds one subview. Another call would add a second one.
Strong<Object> SBBannerContextView::initWithFrame(CGRect frame) {
    Strong<Object> self = UIView::initWithFrame(frame);
    addSubview(objc::make<UIView>());
    return self;
}
void SBBannerContextView::noteWillAppear() { ++stock().noteWillAppear; }
// Keeps a strong reference to the context, so it can still be read after the caller lets go of its
// own. The reason is stored apart from the dismiss reason; both start at -1, meaning none was
// recorded.
void SBBannerContextView::setBannerContextWithReplaceReason(SBUIBannerContext* c, long reason) {
    ++stock().setBannerContext;
    stock().lastReplaceReason = reason;
    context = c;
}
void SBBannerContextView::_layoutBackdropView() { ++stock().layoutBackdropView; }
void SBBannerContextView::noteDidDismissWithReason(long reason) {
    ++stock().noteDidDismiss;
    stock().lastDismissReason = reason;
}

OBJC_CLASS_DEFINE(SBDefaultBannerTextView, UIView)
void SBDefaultBannerTextView::registerMethods(objc::ClassBuilder<SBDefaultBannerTextView>& b) {
    b.method<&SBDefaultBannerTextView::layoutSubviews>("layoutSubviews");
    // Registering by name lets code outside the class look these fields up as instance variables.
    // The three strings stay null until someone assigns them.
    b.ivar("_primaryTextAttributedString", &SBDefaultBannerTextView::_primaryTextAttributedString);
    b.ivar("_secondaryTextAttributedString", &SBDefaultBannerTextView::_secondaryTextAttributedString);
    b.ivar("_alternateSecondaryTextAttributedString", &SBDefaultBannerTextView::_alternateSecondaryTextAttributedString);
    b.ivar("_relevanceDateLabel", &SBDefaultBannerTextView::_relevanceDateLabel);
}
// The label is made here rather than during layout, so it exists with a known grey before the
// first layoutSubviews, and a later colour change can be detected.
SBDefaultBannerTextView::SBDefaultBannerTextView() {
    _relevanceDateLabel = objc::make<UILabel>();
    _relevanceDateLabel->setTextColor(UIColor::grayColor());
}
void SBDefaultBannerTextView::layoutSubviews() { ++stock().textLayout; }

OBJC_CLASS_DEFINE(SBLockScreenNotificationListModel, objc::NSObject)
void SBLockScreenNotificationListModel::registerMethods(objc::ClassBuilder<SBLockScreenNotificationListModel>& b) {
    b.method<&SBLockScreenNotificationListModel::listItemAtIndexPath>("listItemAtIndexPath:");
}
// Only the row is used. With three items, row 2 gives the last one, while row 3, a negative row or
// a null path gives null.
Strong<SBBulletinListItem> SBLockScreenNotificationListModel::listItemAtIndexPath(NSIndexPath* path) {
    if (!path || path->row() < 0 || static_cast<size_t>(path->row()) >= items.size()) return {};
    return items[static_cast<size_t>(path->row())];
}

OBJC_CLASS_DEFINE(SBLockScreenNotificationCell, UITableViewCell)
void SBLockScreenNotificationCell::registerMethods(objc::ClassBuilder<SBLockScreenNotificationCell>& b) {
    b.classMethod("defaultColorForPrimaryText", &SBLockScreenNotificationCell::defaultColorForPrimaryText);
    b.classMethod("defaultColorForSecondaryText", &SBLockScreenNotificationCell::defaultColorForSecondaryText);
}
Strong<Object> SBLockScreenNotificationCell::defaultColorForPrimaryText(Object*, SEL) {
    ++stock().primaryColor;
    return UIColor::grayColor();
}
Strong<Object> SBLockScreenNotificationCell::defaultColorForSecondaryText(Object*, SEL) {
    ++stock().secondaryColor;
    return UIColor::lightGrayColor();
}

OBJC_CLASS_DEFINE(SBLockScreenNotificationListView, UIView)
void SBLockScreenNotificationListView::registerMethods(objc::ClassBuilder<SBLockScreenNotificationListView>& b) {
    b.method<&SBLockScreenNotificationListView::tableViewCellForRowAtIndexPath>("tableView:cellForRowAtIndexPath:");
    b.method<&SBLockScreenNotificationListView::scrollViewDidScroll>("scrollViewDidScroll:");
    b.method<&SBLockScreenNotificationListView::model>("model");
}
SBLockScreenNotificationListView::SBLockScreenNotificationListView() { model_ = objc::make<SBLockScreenNotificationListModel>(); }
Strong<SBLockScreenNotificationCell> SBLockScreenNotificationListView::tableViewCellForRowAtIndexPath(Object*,
                                                                                                      NSIndexPath* path) {
    ++stock().cellForRow;
    size_t row = path ? static_cast<size_t>(path->row()) : 0;
    if (cells.size() <= row) cells.resize(row + 1);
    if (!cells[row]) {
        cells[row] = UITableViewCell::create<SBLockScreenNotificationCell>(0, "Notification");
        cells[row]->contentView()->addSubview(objc::make<UILabel>());
    }
    return cells[row];
}
void SBLockScreenNotificationListView::scrollViewDidScroll(Object*) { ++stock().scrolled; }

OBJC_CLASS_DEFINE(_SBFVibrantTableViewHeaderFooterView, UIView)
void _SBFVibrantTableViewHeaderFooterView::registerMethods(objc::ClassBuilder<_SBFVibrantTableViewHeaderFooterView>& b) {
    b.method<&_SBFVibrantTableViewHeaderFooterView::initWithFrame>("initWithFrame:");
    b.ivar("_backdrop", &_SBFVibrantTableViewHeaderFooterView::_backdrop);
}
// The notification center header registers no initializer of its own, so its "initWithFrame:"
// lands here and counts as well. The backdrop is null until this runs.
Strong<Object> _SBFVibrantTableViewHeaderFooterView::initWithFrame(CGRect frame) {
    ++stock().vibrantInit;
    Strong<Object> self = UIView::initWithFrame(frame);
    _backdrop = objc::make<UIView>();
    // The same view is both the named instance variable and a subview, so hiding or removing it
    // through either route affects one object.
    addSubview(_backdrop);
    return self;
}

OBJC_CLASS_DEFINE(SBNotificationCenterHeaderView, _SBFVibrantTableViewHeaderFooterView)
void SBNotificationCenterHeaderView::registerMethods(objc::ClassBuilder<SBNotificationCenterHeaderView>& b) {
    b.method<&SBNotificationCenterHeaderView::setHasClearButton>("setHasClearButton:");
    b.method<&SBNotificationCenterHeaderView::layoutSubviews>("layoutSubviews");
    b.method<&SBNotificationCenterHeaderView::setBackgroundView>("setBackgroundView:");
    b.ivar("_iconImageView", &SBNotificationCenterHeaderView::_iconImageView);
}
// The icon view is created but not added as a subview, so it is reached through its instance
// variable.
SBNotificationCenterHeaderView::SBNotificationCenterHeaderView() { _iconImageView = objc::make<UIImageView>(); }
void SBNotificationCenterHeaderView::setHasClearButton(bool) { ++stock().setHasClearButton; }
void SBNotificationCenterHeaderView::layoutSubviews() { ++stock().headerLayout; }
// The record holds a raw pointer, good for comparing identity, while the strong field keeps the
// view alive. The view is not added to the hierarchy.
void SBNotificationCenterHeaderView::setBackgroundView(UIView* view) {
    ++stock().setBackgroundView;
    stock().lastBackgroundView = view;
    backgroundView = view;
}

OBJC_CLASS_DEFINE(BBBulletin, objc::NSObject)
void BBBulletin::registerMethods(objc::ClassBuilder<BBBulletin>& b) {
    b.method<&BBBulletin::section>("section");
    b.method<&BBBulletin::title>("title");
    b.method<&BBBulletin::message>("message");
}
// A null argument leaves its field null, which differs from an empty string and lets tests model a
// bulletin lacking that text. Every call makes a new object, even for equal texts.
Strong<BBBulletin> BBBulletin::make(const char* section, const char* title, const char* message) {
    Strong<BBBulletin> b = objc::make<BBBulletin>();
    if (section) b->section_ = NSString::string(section);
    if (title) b->title_ = NSString::string(title);
    if (message) b->message_ = NSString::string(message);
    return b;
}

OBJC_CLASS_DEFINE(SBBulletinBannerController, objc::NSObject)
void SBBulletinBannerController::registerMethods(objc::ClassBuilder<SBBulletinBannerController>& b) {
    // The lock screen list controller registers the same selector, so one message form serves both
    // observers.
    b.method<&SBBulletinBannerController::observerAddBulletinForFeed>("observer:addBulletin:forFeed:");
}
void SBBulletinBannerController::observerAddBulletinForFeed(Object*, BBBulletin*, Object*) {
    ++stock().bannerControllerBulletins;
}

OBJC_CLASS_DEFINE(SBLockScreenNotificationListController, objc::NSObject)
void SBLockScreenNotificationListController::registerMethods(objc::ClassBuilder<SBLockScreenNotificationListController>& b) {
    b.method<&SBLockScreenNotificationListController::observerAddBulletinForFeed>("observer:addBulletin:forFeed:");
}
// Counted apart from the banner controller, so a bulletin sent to both shows as 1 and 1 rather
// than 2.
void SBLockScreenNotificationListController::observerAddBulletinForFeed(Object*, BBBulletin*, Object*) {
    ++stock().listControllerBulletins;
}
