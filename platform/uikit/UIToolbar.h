#pragma once
// A bar of items laid out from the left: each item a button of its glyph or title in the
// tint colour, fixed spaces of their width, and flexible spaces sharing what room is left.
// A tap on an item sends its action to its target with the item as the sender. The bar
// draws a light translucent background with a hairline on top unless a background image
// is set; an empty image leaves the bar itself invisible, showing only its items.
#include "platform/uikit/UIControl.h"

#include <map>
#include <utility>

class NSArray;
class UIBarButtonItem;
class UIColor;
class UIImage;

enum UIBarPosition : long {
    UIBarPositionAny = 0,
    UIBarPositionBottom = 1,
    UIBarPositionTop = 2
};
enum UIBarMetrics : long {
    UIBarMetricsDefault = 0,
    UIBarMetricsCompact = 1
};

// The button showing one item in a bar; "text" is the item's title (null for a glyph).
class _UIToolbarButton : public UIControl {
    OBJC_CLASS_DECLARE(_UIToolbarButton)
public:
    _UIToolbarButton();
    ~_UIToolbarButton() override;
    objc::Strong<UIBarButtonItem> item; // what it shows and sends
    objc::Strong<UIColor> tint;         // the colour it is drawn in
    objc::Strong<objc::Object> text();
    // Its natural width in a bar of the given height.
    double naturalWidth();
    void draw(Canvas& canvas) override;
    void touchesEnded(UITouch& touch) override;
};

class UIToolbar : public UIView {
    OBJC_CLASS_DECLARE(UIToolbar)
public:
    UIToolbar();
    ~UIToolbar() override;
    using UIView::create;

    static constexpr double kHeight = 44; // the natural height
    static constexpr double kMargin = 10; // before the first and after the last item
    static constexpr double kGap = 8;     // between two items

    // "initWithFrame:".
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "items", "setItems:", "setItems:animated:" (an NSArray of UIBarButtonItem; other
    // objects are left out).
    objc::Strong<NSArray> items();
    void setItems(NSArray* items);
    void setItemsAnimated(NSArray* items, bool animated);
    // "tintColor", "setTintColor:" (null restores the system blue).
    objc::Strong<UIColor> tintColor();
    void setTintColor(UIColor* color);
    // "setBackgroundImage:forToolbarPosition:barMetrics:", "backgroundImageForToolbarPosition:barMetrics:".
    void setBackgroundImageForToolbarPositionBarMetrics(UIImage* image, long position, long metrics);
    objc::Strong<UIImage> backgroundImageForToolbarPositionBarMetrics(long position, long metrics);
    // "sizeThatFits:": the given width, 44 high.
    CGSize sizeThatFits(CGSize size);

    // The buttons of the items, in item order (spaces have none).
    std::vector<_UIToolbarButton*> itemButtons() const;

    void layoutSubviews();
    void draw(Canvas& canvas) override;

private:
    UIImage* backgroundImage() const;
    void rebuildButtons();

    objc::Strong<NSArray> items_;                                        // never null
    objc::Strong<UIColor> tint_;                                         // items without their own tint
    std::map<std::pair<long, long>, objc::Strong<UIImage>> backgrounds_; // by (position, metrics)
    std::vector<objc::Strong<_UIToolbarButton>> buttons_;                // one per item, spaces included
};

namespace uikit {
// Draws the glyph of a system bar item into a 22 × 22 point box.
void drawBarGlyph(Canvas& canvas, long systemItem, CGRect box, const UIColor* color);
} // namespace uikit
