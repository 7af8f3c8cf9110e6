/*
 * Pairs a touch with the clock reading of its creation: withTouch fills both once, and the runtime
 * getters only read them.
 */
#include "UIEvent.h"

#include "Animation.h"
#include "platform/foundation/NSSet.h"
#include "platform/uikit/UITouch.h"

using objc::Strong;

void UIEvent::registerMethods(objc::ClassBuilder<UIEvent>& b) {
    b.method<&UIEvent::allTouches>("allTouches");
    b.method<&UIEvent::timestamp>("timestamp");
}
OBJC_CLASS_DEFINE(UIEvent, objc::NSObject)

UIEvent::~UIEvent() = default;

Strong<UIEvent> UIEvent::withTouch(UITouch* touch) {
    auto e = objc::make<UIEvent>();
    e->touches_ = NSSet::setWithObjects({touch});
    e->timestamp_ = uikit::now();
    return e;
}

// An event built without withTouch has a null set; callers get an empty one instead.
Strong<NSSet> UIEvent::allTouches() { return touches_ ? touches_ : NSSet::setWithObjects({}); }
double UIEvent::timestamp() { return timestamp_; }
