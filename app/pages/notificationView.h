#pragma once
// The Notification Centre page: its switches and the header preview.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once.
#include "platform/uikit/UIView.h"

class UIColor;

class notificationView : public UIView {
    OBJC_CLASS_DECLARE(notificationView)
public:
    // "loadingStage": builds the whole page; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();
};
