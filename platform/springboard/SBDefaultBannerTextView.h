#pragma once
// The texts of a banner: the title, the message (or its alternate form) and the
// relevance date ("now") at the top right. The strings live in named instance
// variables and are read afresh at every drawing, so whoever replaces them there
// changes what is drawn.
#include "platform/uikit/UIView.h"

class NSAttributedString;
class UILabel;

class SBDefaultBannerTextView : public UIView {
    OBJC_CLASS_DECLARE(SBDefaultBannerTextView)
public:
    SBDefaultBannerTextView();
    ~SBDefaultBannerTextView() override;

    // "initWithFrame:": makes the date label.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // Builds the attributed strings in the stock fonts and colours; null texts give no string.
    void setTexts(const std::string* primary, const std::string* secondary);
    // "layoutSubviews": places the date label.
    void layoutSubviews();
    void draw(Canvas& canvas) override;

    NSAttributedString* primaryText() const { return _primaryTextAttributedString.get(); }
    NSAttributedString* secondaryText() const { return _secondaryTextAttributedString.get(); }
    UILabel* relevanceDateLabel() const { return _relevanceDateLabel.get(); }

private:
    objc::Strong<NSAttributedString> _primaryTextAttributedString;            // title, bold
    objc::Strong<NSAttributedString> _secondaryTextAttributedString;          // message
    objc::Strong<NSAttributedString> _alternateSecondaryTextAttributedString; // drawn instead of the message when set
    objc::Strong<UILabel> _relevanceDateLabel;                                // "now"
};
