#pragma once
// One notification as SpringBoard lists it: the bulletin with its app's icon and name.
#include "platform/objc/Runtime.h"

#include <memory>
#include <string>

class BBBulletin;
struct IconSlot;
class UIImage;

class SBBulletinListItem : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBBulletinListItem)
public:
    SBBulletinListItem();
    ~SBBulletinListItem() override;

    static objc::Strong<SBBulletinListItem> make(BBBulletin* bulletin, UIImage* icon, std::string appName);
    // An item whose icon is its app's shared one (see IconSlot), the generic icon once that is empty.
    static objc::Strong<SBBulletinListItem> make(BBBulletin* bulletin, std::shared_ptr<IconSlot> slot, std::string appName);

    // Runtime: "iconImage" (the posting app's icon, or the generic one), "activeBulletin".
    objc::Strong<UIImage> iconImage();
    objc::Strong<BBBulletin> activeBulletin();

    BBBulletin* bulletin() const { return bulletin_.get(); }
    const std::string& appName() const { return appName_; }

private:
    objc::Strong<BBBulletin> bulletin_; // what is shown
    objc::Strong<UIImage> icon_;        // app icon, or the generic icon; null when slot_ is set
    std::shared_ptr<IconSlot> slot_;    // the app's shared icon, or null
    std::string appName_;               // the app's CFBundleName, or its identifier
};

// What a banner shows: its list item.
class SBBannerContext : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBBannerContext)
public:
    SBBannerContext() = default;
    static objc::Strong<SBBannerContext> make(SBBulletinListItem* item);
    // Runtime: "item".
    objc::Strong<SBBulletinListItem> item();

private:
    objc::Strong<SBBulletinListItem> item_; // never null once made
};
