#pragma once
// The phone's screen: 320 × 568 points at a scale of 2 pixels per point.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

class UIScreen : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIScreen)
public:
    UIScreen() = default;
    // "mainScreen" (class-level): one shared object.
    static objc::Strong<UIScreen> mainScreen();
    // "bounds", "scale".
    CGRect bounds();
    double scale();
};
