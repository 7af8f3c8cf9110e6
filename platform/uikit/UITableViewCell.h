#pragma once
// One row of a table: a content view filling the cell that holds the labels and the
// image view of the cell's style, plus background and selection views beneath it.
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIView.h"

#include <string>
#include <string_view>

class UIImageView;
class UILabel;

enum UITableViewCellStyle : long {
    UITableViewCellStyleDefault = 0,  // image, then one label
    UITableViewCellStyleValue1 = 1,   // label on the left, detail right-aligned on the right
    UITableViewCellStyleValue2 = 2,   // small right-aligned label column, detail after it
    UITableViewCellStyleSubtitle = 3, // image, then label above detail
};

enum UITableViewCellSelectionStyle : long {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};

class UITableViewCell : public UIView {
    OBJC_CLASS_DECLARE(UITableViewCell)
public:
    UITableViewCell();
    ~UITableViewCell() override;

    // make<T>() then "initWithStyle:reuseIdentifier:" through the runtime; null when the
    // initialiser gives nothing of class T.
    template <class T = UITableViewCell>
    static objc::Strong<T> create(long style, std::string_view reuseIdentifier) {
        objc::Strong<T> c = objc::make<T>();
        objc::Strong<NSString> id = reuseIdentifier.empty() ? nullptr : NSString::string(reuseIdentifier);
        auto r = objc::send<objc::Strong<objc::Object>>(c, objc::sel("initWithStyle:reuseIdentifier:"), style, id.get());
        return objc::cast<T>(r);
    }

    // "initWithStyle:reuseIdentifier:": keeps both, then sends "initWithFrame:" (320 × 44)
    // so that overriding or hooked frame initialisers run. "initWithFrame:" alone makes a
    // default-style cell without identifier.
    objc::Strong<objc::Object> initWithStyle(long style, NSString* reuseIdentifier);
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // "contentView" (also the instance variable "_contentView"): the view that holds the
    // cell's content; it always fills the cell.
    objc::Strong<UIView> contentView();
    // "textLabel", "detailTextLabel", "imageView": made on first use inside the content
    // view. The default style has no detail label (null).
    objc::Strong<UILabel> textLabel();
    objc::Strong<UILabel> detailTextLabel();
    objc::Strong<UIImageView> imageView();

    // "reuseIdentifier"; null when the cell was made without one.
    objc::Strong<NSString> reuseIdentifier();
    const std::string& reuseIdentifierString() const { return reuseIdentifier_; }
    // "style": a UITableViewCellStyle.
    long style() { return style_; }

    // "prepareForReuse": sent by the table before it hands the cell out again; clears the
    // selection and highlight.
    void prepareForReuse();

    // "selectionStyle", "setSelectionStyle:": a UITableViewCellSelectionStyle; None shows
    // nothing for a selected or highlighted cell.
    long selectionStyle();
    void setSelectionStyle(long style);
    // "isSelected", "setSelected:", "setSelected:animated:", "isHighlighted",
    // "setHighlighted:", "setHighlighted:animated:". A selected or highlighted cell shows
    // its selected background view under the content.
    bool isSelected();
    void setSelected(bool selected);
    void setSelectedAnimated(bool selected, bool animated);
    bool isHighlighted();
    void setHighlighted(bool highlighted);
    void setHighlightedAnimated(bool highlighted, bool animated);

    // "backgroundView", "setBackgroundView:", "selectedBackgroundView",
    // "setSelectedBackgroundView:": views filling the cell under the content view. A
    // default selected background (light grey) is made when none was set.
    objc::Strong<UIView> backgroundView();
    void setBackgroundView(UIView* view);
    objc::Strong<UIView> selectedBackgroundView();
    void setSelectedBackgroundView(UIView* view);

    // "layoutSubviews": fills the cell with its background views and content view, and
    // places the image view and labels of the style inside the content view.
    void layoutSubviews();

private:
    UIView* ensureContentView();
    void updateSelectionBackground();
    void layoutDefault(CGRect content, double textX);
    void layoutSubtitle(CGRect content, double textX);
    void layoutValue1(CGRect content, double textX);
    void layoutValue2(CGRect content);

    long style_ = UITableViewCellStyleDefault;                   // a UITableViewCellStyle
    std::string reuseIdentifier_;                                // empty: not reusable
    objc::Strong<UIView> contentView_;                           // holds the content; fills the cell
    objc::Strong<UILabel> textLabel_;                            // made on first use
    objc::Strong<UILabel> detailTextLabel_;                      // made on first use, not in default style
    objc::Strong<UIImageView> imageView_;                        // made on first use
    objc::Strong<UIView> backgroundView_;                        // under everything, or null
    objc::Strong<UIView> selectedBackgroundView_;                // shown while selected or highlighted
    long selectionStyle_ = UITableViewCellSelectionStyleDefault; // a UITableViewCellSelectionStyle
    bool selected_ = false;                                      // the table's selected row
    bool highlighted_ = false;                                   // a finger is on the row
};
