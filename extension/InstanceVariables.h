#pragma once
// Instance variables by name. SpringBoard's views keep some of their parts in
// variables without accessors; these reach them through the object's class. A
// variable the class does not have (or that holds no object) counts as absent:
// reading gives null, replacing does nothing and reports false.
#include "platform/objc/Runtime.h"

#include <string_view>

namespace parlume {

// The object held in the variable, as a new reference; null when absent or empty.
objc::Strong<objc::Object> ivarValue(objc::Object* object, std::string_view name);

// Stores value (taking a reference) and releases the reference held before.
bool setIvarValue(objc::Object* object, std::string_view name, objc::Object* value);

} // namespace parlume
