#include "extension/InstanceVariables.h"

namespace parlume {

namespace {
// Where the variable's reference lives inside the object, or null.
objc::Object** location(objc::Object* object, std::string_view name) {
    if (!object) return nullptr;
    const objc::Ivar* ivar = objc::class_getInstanceVariable(objc::object_getClass(object), name);
    if (!ivar || ivar->type != "@") return nullptr;
    return reinterpret_cast<objc::Object**>(reinterpret_cast<unsigned char*>(object) + objc::ivar_getOffset(ivar));
}
} // namespace

objc::Strong<objc::Object> ivarValue(objc::Object* object, std::string_view name) {
    objc::Object** at = location(object, name);
    return at ? objc::Strong<objc::Object>(*at) : objc::Strong<objc::Object>();
}

bool setIvarValue(objc::Object* object, std::string_view name, objc::Object* value) {
    objc::Object** at = location(object, name);
    if (!at) return false;
    objc::retain(value);
    objc::Object* old = *at;
    *at = value;
    objc::release(old);
    return true;
}

} // namespace parlume
