/*
 * Provides one shared, never freed object that stands for null.
 */
#include "NSNull.h"

OBJC_CLASS_DEFINE(NSNull, objc::NSObject)

void NSNull::registerMethods(objc::ClassBuilder<NSNull>&) {}

NSNull* NSNull::null() {
    static NSNull* const shared = objc::make<NSNull>().leak();
    return shared;
}
