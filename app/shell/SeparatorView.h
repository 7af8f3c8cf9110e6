#pragma once
// The thin line between two rows of the side menu.
#include "platform/uikit/UIView.h"

class SeparatorView : public UIView {
    OBJC_CLASS_DECLARE(SeparatorView)
public:
    // "initWithFrame:": white at alpha 0.4.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
};
