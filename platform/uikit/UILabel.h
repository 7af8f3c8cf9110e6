#pragma once
// A view showing a line (or lines) of text, plain or with coloured runs, centred vertically.
#include "platform/uikit/UIView.h"

#include <string>
#include <string_view>

class NSString;
class NSAttributedString;
class UIFont;

enum NSTextAlignment : long {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3, // drawn as left
    NSTextAlignmentNatural = 4,   // drawn as left
};

class UILabel : public UIView {
    OBJC_CLASS_DECLARE(UILabel)
public:
    UILabel();
    ~UILabel() override;

    // "text", "setText:"; setting text drops the attributed text and the other way round.
    objc::Strong<NSString> text();
    void setText(NSString* text);
    void setTextString(std::string_view utf8);
    // "attributedText", "setAttributedText:"; runs with NSForegroundColorAttributeName
    // colour their bytes, the rest takes textColor.
    objc::Strong<NSAttributedString> attributedText();
    void setAttributedText(NSAttributedString* text);
    // "font", "setFont:"; null restores the default (system font 17).
    objc::Strong<UIFont> font();
    void setFont(UIFont* font);
    // "textColor", "setTextColor:"; null restores the default (black).
    objc::Strong<UIColor> textColor();
    void setTextColor(UIColor* color);
    // "textAlignment", "setTextAlignment:" with an NSTextAlignment.
    long textAlignment();
    void setTextAlignment(long alignment);
    // "numberOfLines", "setNumberOfLines:"; 0 means as many as fit.
    long numberOfLines();
    void setNumberOfLines(long lines);

    // "sizeThatFits:": the text's size within the given width (unbounded when 0).
    CGSize sizeThatFits(CGSize size);
    // The text shown, as UTF-8 (from text or attributed text).
    std::string displayedText() const;

    void draw(Canvas& canvas) override;

private:
    objc::Strong<NSString> text_;                 // plain text, or null
    objc::Strong<NSAttributedString> attributed_; // attributed text, or null
    objc::Strong<UIFont> font_;                   // never null after construction
    objc::Strong<UIColor> textColor_;             // never null after construction
    long alignment_ = NSTextAlignmentLeft;        // an NSTextAlignment
    long numberOfLines_ = 1;                      // 0: unlimited
};
