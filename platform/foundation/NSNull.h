#pragma once
// The one object that stands for "no value" inside containers.
#include "platform/objc/Runtime.h"

class NSNull : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSNull)
public:
    // The shared instance; never null, never freed.
    static NSNull* null();
};
