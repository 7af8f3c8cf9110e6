#include "SBBulletinListItem.h"

#include "BBBulletin.h"
#include "InstalledApps.h"
#include "platform/graphics/UIImage.h"

OBJC_CLASS_DEFINE(SBBulletinListItem, objc::NSObject)
OBJC_CLASS_DEFINE(SBBannerContext, objc::NSObject)

SBBulletinListItem::SBBulletinListItem() = default;
SBBulletinListItem::~SBBulletinListItem() = default;

void SBBulletinListItem::registerMethods(objc::ClassBuilder<SBBulletinListItem>& b) {
    b.method<&SBBulletinListItem::iconImage>("iconImage");
    b.method<&SBBulletinListItem::activeBulletin>("activeBulletin");
}

objc::Strong<SBBulletinListItem> SBBulletinListItem::make(BBBulletin* bulletin, UIImage* icon, std::string appName) {
    auto item = objc::make<SBBulletinListItem>();
    item->bulletin_ = bulletin;
    item->icon_ = icon;
    item->appName_ = std::move(appName);
    return item;
}

objc::Strong<SBBulletinListItem> SBBulletinListItem::make(BBBulletin* bulletin, std::shared_ptr<IconSlot> slot,
                                                          std::string appName) {
    auto item = objc::make<SBBulletinListItem>();
    item->bulletin_ = bulletin;
    item->slot_ = std::move(slot);
    item->appName_ = std::move(appName);
    return item;
}

objc::Strong<UIImage> SBBulletinListItem::iconImage() {
    if (!slot_) return icon_;
    return slot_->icon ? slot_->icon : InstalledApps::genericIcon();
}
objc::Strong<BBBulletin> SBBulletinListItem::activeBulletin() { return bulletin_; }

void SBBannerContext::registerMethods(objc::ClassBuilder<SBBannerContext>& b) { b.method<&SBBannerContext::item>("item"); }

objc::Strong<SBBannerContext> SBBannerContext::make(SBBulletinListItem* item) {
    auto c = objc::make<SBBannerContext>();
    c->item_ = item;
    return c;
}

objc::Strong<SBBulletinListItem> SBBannerContext::item() { return item_; }
