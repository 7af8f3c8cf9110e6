#pragma once
// The base of objects that take part in an app's event handling: the application, its
// delegate and view controllers.
#include "platform/objc/Runtime.h"

class UIResponder : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIResponder)
public:
    UIResponder() = default;
};
