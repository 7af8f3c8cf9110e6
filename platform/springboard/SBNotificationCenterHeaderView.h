#pragma once
// The header of one app's section in Notification Centre: the app's icon and name,
// and a clear button on the right when the section can be cleared.
#include "platform/springboard/_SBFVibrantTableViewHeaderFooterView.h"

#include <functional>
#include <string>

class UIImage;
class UIImageView;
class UILabel;

class SBNotificationCenterHeaderView : public _SBFVibrantTableViewHeaderFooterView {
    OBJC_CLASS_DECLARE(SBNotificationCenterHeaderView)
public:
    SBNotificationCenterHeaderView();
    ~SBNotificationCenterHeaderView() override;

    // "initWithFrame:": the icon view, the title label and the clear button (hidden).
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    void setIconAndTitle(UIImage* icon, const std::string& title);
    // "setHasClearButton:".
    void setHasClearButton(bool has);
    bool hasClearButton() const { return hasClearButton_; }
    // Runs when the clear button's second tap confirms ("⊗", then "Clear").
    void setClearHandler(std::function<void()> handler);
    // The clear button shows "Clear", waiting for the confirming tap.
    bool isClearConfirming() const;
    // "setBackgroundView:": the offered view becomes the background, under everything, filling the header.
    void setBackgroundView(UIView* view);
    // "layoutSubviews".
    void layoutSubviews();

private:
    objc::Strong<UIImageView> _iconImageView; // the app icon
    objc::Strong<UILabel> _titleLabel;        // the app name
    objc::Strong<UIView> _clearButton;        // a round button with a cross
    bool hasClearButton_ = false;             // the clear button is shown
};
