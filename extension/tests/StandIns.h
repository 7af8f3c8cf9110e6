#pragma once
// Small stand-ins for SpringBoard's notification classes, registered under their
// real names with the selectors and instance variables the hooks rely on. Each
// records what its stock methods were asked to do.
#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIView.h"

#include <string>
#include <vector>

// How often each stand-in's own methods ran, process-wide.
struct StockCalls {
    int layoutBackdropView = 0;
    int noteWillAppear = 0;
    int noteDidDismiss = 0;
    long lastDismissReason = -1;
    int setBannerContext = 0;
    long lastReplaceReason = -1;
    int textLayout = 0;
    int cellForRow = 0;
    int scrolled = 0;
    int primaryColor = 0;
    int secondaryColor = 0;
    int vibrantInit = 0;
    int setHasClearButton = 0;
    int headerLayout = 0;
    int setBackgroundView = 0;
    objc::Object* lastBackgroundView = nullptr;
    int bannerControllerBulletins = 0;
    int listControllerBulletins = 0;
};
StockCalls& stock();

class SBBulletinListItem : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBBulletinListItem)
public:
    objc::Strong<UIImage> iconImage() { return icon; }
    objc::Strong<UIImage> icon; // the posting app's icon, or null
};

class SBUIBannerContext : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBUIBannerContext)
public:
    objc::Strong<SBBulletinListItem> item() { return item_; }
    objc::Strong<SBBulletinListItem> item_; // what the banner shows
};

class SBBannerContextView : public UIView {
    OBJC_CLASS_DECLARE(SBBannerContextView)
public:
    // "initWithFrame:": the banner's own content (icon and texts) as one subview.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    void noteWillAppear();
    void setBannerContextWithReplaceReason(SBUIBannerContext* context, long reason);
    void _layoutBackdropView();
    void noteDidDismissWithReason(long reason);
    objc::Strong<SBUIBannerContext> context; // the last context given
};

class SBDefaultBannerTextView : public UIView {
    OBJC_CLASS_DECLARE(SBDefaultBannerTextView)
public:
    SBDefaultBannerTextView();
    void layoutSubviews();
    objc::Strong<NSAttributedString> _primaryTextAttributedString;
    objc::Strong<NSAttributedString> _secondaryTextAttributedString;
    objc::Strong<NSAttributedString> _alternateSecondaryTextAttributedString;
    objc::Strong<UILabel> _relevanceDateLabel;
};

class SBLockScreenNotificationListModel : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationListModel)
public:
    objc::Strong<SBBulletinListItem> listItemAtIndexPath(NSIndexPath* path);
    std::vector<objc::Strong<SBBulletinListItem>> items; // one per row
};

class SBLockScreenNotificationCell : public UITableViewCell {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationCell)
public:
    // Stock default text colours: grey for primary, light grey for secondary.
    static objc::Strong<objc::Object> defaultColorForPrimaryText(objc::Object* cls, objc::SEL cmd);
    static objc::Strong<objc::Object> defaultColorForSecondaryText(objc::Object* cls, objc::SEL cmd);
};

class SBLockScreenNotificationListView : public UIView {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationListView)
public:
    SBLockScreenNotificationListView();
    // Hands out the cell of the row, making it on first use, so that rows reuse cells.
    objc::Strong<SBLockScreenNotificationCell> tableViewCellForRowAtIndexPath(objc::Object* table, NSIndexPath* path);
    void scrollViewDidScroll(objc::Object* scrollView);
    objc::Strong<SBLockScreenNotificationListModel> model() { return model_; }
    objc::Strong<SBLockScreenNotificationListModel> model_;
    std::vector<objc::Strong<SBLockScreenNotificationCell>> cells;
};

class _SBFVibrantTableViewHeaderFooterView : public UIView {
    OBJC_CLASS_DECLARE(_SBFVibrantTableViewHeaderFooterView)
public:
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    objc::Strong<UIView> _backdrop; // the stock blurred backdrop, a subview
};

class SBNotificationCenterHeaderView : public _SBFVibrantTableViewHeaderFooterView {
    OBJC_CLASS_DECLARE(SBNotificationCenterHeaderView)
public:
    SBNotificationCenterHeaderView();
    void setHasClearButton(bool has);
    void layoutSubviews();
    void setBackgroundView(UIView* view);
    objc::Strong<UIImageView> _iconImageView; // the app icon
    objc::Strong<UIView> backgroundView;      // what the stock setter was given
};

class BBBulletin : public objc::NSObject {
    OBJC_CLASS_DECLARE(BBBulletin)
public:
    objc::Strong<NSString> section() { return section_; }
    objc::Strong<NSString> title() { return title_; }
    objc::Strong<NSString> message() { return message_; }
    objc::Strong<NSString> section_, title_, message_;
    static objc::Strong<BBBulletin> make(const char* section, const char* title, const char* message);
};

class SBBulletinBannerController : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBBulletinBannerController)
public:
    void observerAddBulletinForFeed(objc::Object* observer, BBBulletin* bulletin, objc::Object* feed);
};

class SBLockScreenNotificationListController : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationListController)
public:
    void observerAddBulletinForFeed(objc::Object* observer, BBBulletin* bulletin, objc::Object* feed);
};
