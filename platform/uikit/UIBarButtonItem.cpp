#include "UIBarButtonItem.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"

using objc::Strong;

// The selector strings are the names callers use at run time. withSystemItem sends its initialiser
// by such a name, so renaming it here means changing it there too.
void UIBarButtonItem::registerMethods(objc::ClassBuilder<UIBarButtonItem>& b) {
    b.method<&UIBarButtonItem::initWithBarButtonSystemItemTargetAction>("initWithBarButtonSystemItem:target:action:");
    b.method<&UIBarButtonItem::initWithTitleStyleTargetAction>("initWithTitle:style:target:action:");
    b.method<&UIBarButtonItem::initWithImageStyleTargetAction>("initWithImage:style:target:action:");
    b.method<&UIBarButtonItem::target>("target");
    b.method<&UIBarButtonItem::setTarget>("setTarget:");
    b.method<&UIBarButtonItem::action>("action");
    b.method<&UIBarButtonItem::setAction>("setAction:");
    b.method<&UIBarButtonItem::title>("title");
    b.method<&UIBarButtonItem::setTitle>("setTitle:");
    b.method<&UIBarButtonItem::image>("image");
    b.method<&UIBarButtonItem::setImage>("setImage:");
    b.method<&UIBarButtonItem::style>("style");
    b.method<&UIBarButtonItem::setStyle>("setStyle:");
    b.method<&UIBarButtonItem::tintColor>("tintColor");
    b.method<&UIBarButtonItem::setTintColor>("setTintColor:");
    b.method<&UIBarButtonItem::width>("width");
    b.method<&UIBarButtonItem::setWidth>("setWidth:");
    b.method<&UIBarButtonItem::isEnabled>("isEnabled");
    b.method<&UIBarButtonItem::setEnabled>("setEnabled:");
    b.method<&UIBarButtonItem::tag>("tag");
    b.method<&UIBarButtonItem::setTag>("setTag:");
}
OBJC_CLASS_DEFINE(UIBarButtonItem, objc::NSObject)

UIBarButtonItem::UIBarButtonItem() = default;
UIBarButtonItem::~UIBarButtonItem() = default;

Strong<objc::Object> UIBarButtonItem::initWithBarButtonSystemItemTargetAction(long item, objc::Object* target, objc::SEL action) {
    systemItem_ = item >= UIBarButtonSystemItemDone && item <= UIBarButtonSystemItemRedo ? item : UIBarButtonSystemItemDone;
    if (systemItem_ == UIBarButtonSystemItemDone) style_ = UIBarButtonItemStyleDone;
    target_.reset(target);
    action_ = action;
    return Strong<objc::Object>(this);
}

Strong<objc::Object> UIBarButtonItem::initWithTitleStyleTargetAction(NSString* title, long style, objc::Object* target,
                                                                     objc::SEL action) {
    title_ = title;
    style_ = style;
    target_.reset(target);
    action_ = action;
    return Strong<objc::Object>(this);
}

Strong<objc::Object> UIBarButtonItem::initWithImageStyleTargetAction(UIImage* image, long style, objc::Object* target,
                                                                     objc::SEL action) {
    image_ = image;
    style_ = style;
    target_.reset(target);
    action_ = action;
    return Strong<objc::Object>(this);
}

Strong<UIBarButtonItem> UIBarButtonItem::withSystemItem(long item, objc::Object* target, objc::SEL action) {
    auto i = objc::make<UIBarButtonItem>();
    auto r = objc::send<Strong<objc::Object>>(i, objc::sel("initWithBarButtonSystemItem:target:action:"), item, target, action);
    // Returns what the initialiser handed back, which need not be the object it was sent to.
    return objc::cast<UIBarButtonItem>(r);
}

// Layout is marked because a new title, image or width can move the neighbouring buttons, and
// display because a tint or enabled state changes only the look. With no owner the new value is
// just stored.
void UIBarButtonItem::changed() {
    if (UIView* bar = owner_.get()) {
        bar->setNeedsLayout();
        bar->setNeedsDisplay();
    }
}

// The target is not kept alive by the item, so this gives null once it has gone.
Strong<objc::Object> UIBarButtonItem::target() { return target_.lock(); }
void UIBarButtonItem::setTarget(objc::Object* target) { target_.reset(target); }
objc::SEL UIBarButtonItem::action() { return action_; }
// Neither target nor action calls changed(), since they don't affect what the bar shows.
void UIBarButtonItem::setAction(objc::SEL action) { action_ = action; }

Strong<NSString> UIBarButtonItem::title() { return title_; }
void UIBarButtonItem::setTitle(NSString* title) {
    // Compares the objects and not their text: a different string with the same words still marks
    // the bar, while setting the same object again does nothing.
    if (title == title_.get()) return;
    title_ = title;
    changed();
}
Strong<UIImage> UIBarButtonItem::image() { return image_; }
void UIBarButtonItem::setImage(UIImage* image) {
    if (image == image_.get()) return;
    image_ = image;
    changed();
}
long UIBarButtonItem::style() { return style_; }
void UIBarButtonItem::setStyle(long style) {
    if (style == style_) return;
    style_ = style;
    changed();
}
Strong<UIColor> UIBarButtonItem::tintColor() { return tint_; }
void UIBarButtonItem::setTintColor(UIColor* color) {
    if (color == tint_.get()) return;
    tint_ = color;
    changed();
}
double UIBarButtonItem::width() { return width_; }
void UIBarButtonItem::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    changed();
}
bool UIBarButtonItem::isEnabled() { return enabled_; }
void UIBarButtonItem::setEnabled(bool enabled) {
    // Setting the state it already has costs nothing, so callers can do so freely without causing
    // a new layout.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed();
}
long UIBarButtonItem::tag() { return tag_; }
void UIBarButtonItem::setTag(long tag) { tag_ = tag; }

bool UIBarButtonItem::hasGlyph() const {
    switch (systemItem_) {
    case UIBarButtonSystemItemAdd:
    case UIBarButtonSystemItemRefresh:
    case UIBarButtonSystemItemStop:
    case UIBarButtonSystemItemPlay:
    case UIBarButtonSystemItemPause:
    case UIBarButtonSystemItemRewind:
    case UIBarButtonSystemItemFastForward:
    case UIBarButtonSystemItemSearch:
    case UIBarButtonSystemItemTrash:
    case UIBarButtonSystemItemCompose:
    case UIBarButtonSystemItemAction:
    case UIBarButtonSystemItemReply:
        return true;
    default:
        return false;
    }
}

std::string UIBarButtonItem::displayedTitle() const {
    if (title_) return title_->str();
    switch (systemItem_) {
    case UIBarButtonSystemItemDone:
        return "Done";
    case UIBarButtonSystemItemCancel:
        return "Cancel";
    case UIBarButtonSystemItemEdit:
        return "Edit";
    case UIBarButtonSystemItemSave:
        return "Save";
    case UIBarButtonSystemItemUndo:
        return "Undo";
    case UIBarButtonSystemItemRedo:
        return "Redo";
    case UIBarButtonSystemItemOrganize:
        return "Organize";
    case UIBarButtonSystemItemBookmarks:
        return "Bookmarks";
    case UIBarButtonSystemItemCamera:
        return "Camera";
    default:
        return {};
    }
}
