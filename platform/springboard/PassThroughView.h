#pragma once
// A container that takes no touch itself: a touch on its empty parts reaches the views
// beneath it, while its subviews take theirs as usual.
#include "platform/uikit/UIView.h"

class PassThroughView : public UIView {
    OBJC_CLASS_DECLARE(PassThroughView)
public:
    // "hitTest:withEvent:": what UIView would answer, except this view itself.
    objc::Strong<UIView> hitTest(CGPoint p, objc::Object* event);
};
