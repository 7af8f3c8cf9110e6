#pragma once
// The event an action is sent with: the touches of the moment.
#include "platform/objc/Runtime.h"

class NSSet;
class UITouch;

class UIEvent : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIEvent)
public:
    UIEvent() = default;
    ~UIEvent() override;
    // An event for one touch (null gives an event without touches).
    static objc::Strong<UIEvent> withTouch(UITouch* touch);

    // Runtime: "allTouches" (an NSSet of UITouch), "timestamp" (run-loop seconds).
    objc::Strong<NSSet> allTouches();
    double timestamp();

private:
    objc::Strong<NSSet> touches_; // never null once made by withTouch
    double timestamp_ = 0;        // when the event was made
};
