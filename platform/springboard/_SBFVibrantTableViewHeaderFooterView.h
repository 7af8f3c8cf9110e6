#pragma once
// A Notification Centre section header or footer over a vibrant blurred backdrop of its own.
#include "platform/uikit/UITableViewHeaderFooterView.h"

class _UIBackdropView;

class _SBFVibrantTableViewHeaderFooterView : public UITableViewHeaderFooterView {
    OBJC_CLASS_DECLARE(_SBFVibrantTableViewHeaderFooterView)
public:
    _SBFVibrantTableViewHeaderFooterView();
    ~_SBFVibrantTableViewHeaderFooterView() override;

    // "initWithFrame:": makes the stock backdrop (it fills the view) at the bottom.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    _UIBackdropView* backdrop() const { return _backdrop.get(); }

private:
    objc::Strong<_UIBackdropView> _backdrop; // the stock blurred backdrop
};
