#pragma once
// An item of a toolbar: a system item (a glyph or a standard title), a title or an
// image, with a target and action sent when it is tapped (with the item as the sender).
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

class NSString;
class UIColor;
class UIImage;
class UIView;

enum UIBarButtonSystemItem : long {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemEdit = 2,
    UIBarButtonSystemItemSave = 3,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemCompose = 7,
    UIBarButtonSystemItemReply = 8,
    UIBarButtonSystemItemAction = 9,
    UIBarButtonSystemItemOrganize = 10,
    UIBarButtonSystemItemBookmarks = 11,
    UIBarButtonSystemItemSearch = 12,
    UIBarButtonSystemItemRefresh = 13,
    UIBarButtonSystemItemStop = 14,
    UIBarButtonSystemItemCamera = 15,
    UIBarButtonSystemItemTrash = 16,
    UIBarButtonSystemItemPlay = 17,
    UIBarButtonSystemItemPause = 18,
    UIBarButtonSystemItemRewind = 19,
    UIBarButtonSystemItemFastForward = 20,
    UIBarButtonSystemItemUndo = 21,
    UIBarButtonSystemItemRedo = 22,
};

enum UIBarButtonItemStyle : long {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2
};

class UIBarButtonItem : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIBarButtonItem)
public:
    UIBarButtonItem();
    ~UIBarButtonItem() override;

    // "initWithBarButtonSystemItem:target:action:", "initWithTitle:style:target:action:",
    // "initWithImage:style:target:action:". The target is not retained.
    objc::Strong<objc::Object> initWithBarButtonSystemItemTargetAction(long item, objc::Object* target, objc::SEL action);
    objc::Strong<objc::Object> initWithTitleStyleTargetAction(NSString* title, long style, objc::Object* target,
                                                              objc::SEL action);
    objc::Strong<objc::Object> initWithImageStyleTargetAction(UIImage* image, long style, objc::Object* target, objc::SEL action);
    static objc::Strong<UIBarButtonItem> withSystemItem(long item, objc::Object* target, objc::SEL action);

    // "target", "setTarget:", "action", "setAction:", "title", "setTitle:", "image",
    // "setImage:", "style", "setStyle:", "tintColor", "setTintColor:" (null: the bar's),
    // "width", "setWidth:" (a fixed space's width; 0 for others means their own),
    // "isEnabled", "setEnabled:", "tag", "setTag:".
    objc::Strong<objc::Object> target();
    void setTarget(objc::Object* target);
    objc::SEL action();
    void setAction(objc::SEL action);
    objc::Strong<NSString> title();
    void setTitle(NSString* title);
    objc::Strong<UIImage> image();
    void setImage(UIImage* image);
    long style();
    void setStyle(long style);
    objc::Strong<UIColor> tintColor();
    void setTintColor(UIColor* color);
    double width();
    void setWidth(double width);
    bool isEnabled();
    void setEnabled(bool enabled);
    long tag();
    void setTag(long tag);

    // The system item, or -1 for a title or image item.
    long systemItem() const { return systemItem_; }
    bool isFlexibleSpace() const { return systemItem_ == UIBarButtonSystemItemFlexibleSpace; }
    bool isFixedSpace() const { return systemItem_ == UIBarButtonSystemItemFixedSpace; }
    // True for system items drawn as a glyph rather than a title.
    bool hasGlyph() const;
    // The text shown: the title, or the system item's standard one.
    std::string displayedTitle() const;
    // The bar showing the item, told when the item's look changes.
    void setOwner(UIView* bar) { owner_.reset(bar); }

private:
    void changed();

    long systemItem_ = -1;                   // a UIBarButtonSystemItem, or -1
    objc::Weak<objc::Object> target_;        // receives the action
    objc::SEL action_ = nullptr;             // sent on a tap
    objc::Strong<NSString> title_;           // title items
    objc::Strong<UIImage> image_;            // image items
    long style_ = UIBarButtonItemStylePlain; // a UIBarButtonItemStyle; Done draws bold
    objc::Strong<UIColor> tint_;             // own tint, or null for the bar's
    double width_ = 0;                       // fixed width, 0 for the natural one
    bool enabled_ = true;                    // takes taps
    long tag_ = 0;                           // caller's number
    objc::Weak<UIView> owner_;               // the bar laying the item out
};
