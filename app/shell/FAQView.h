#pragma once
// The FAQ page: the bundled or configured FAQ web page.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once.
#include "platform/uikit/UIView.h"

class UIColor;

class FAQView : public UIView {
    OBJC_CLASS_DECLARE(FAQView)
public:
    // "loadingStage": builds the whole page; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();
};
