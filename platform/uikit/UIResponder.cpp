/*
 * Defines the responder class for the runtime, with no selectors registered.
 */
#include "UIResponder.h"

void UIResponder::registerMethods(objc::ClassBuilder<UIResponder>&) {}
OBJC_CLASS_DEFINE(UIResponder, objc::NSObject)
