#include "extension/InstanceVariables.h"

#include <array>
#include <string>

namespace parlume {

namespace {
// An object variable's offset in instances of a class, -1 when there is none. A
// variable once added is never removed or moved, so the hooks, which ask for the
// same few on every banner, keep the last ones found per thread instead of
// searching the class's ancestry under the runtime's lock each time. A variable not
// found is asked again: it may be added later.
std::ptrdiff_t objectOffset(const objc::Class* cls, std::string_view name) {
    struct Answer {
        const objc::Class* cls = nullptr; // the class asked about
        std::string name;                 // the variable's name
        std::ptrdiff_t offset = -1;       // where it is, or -1
    };
    thread_local std::array<Answer, 8> answers;
    thread_local size_t next = 0;
    for (const Answer& a : answers)
        if (a.cls == cls && a.name == name) return a.offset;
    const objc::Ivar* ivar = objc::class_getInstanceVariable(cls, name);
    if (!ivar || ivar->type != "@") return -1;
    Answer& a = answers[next++ % answers.size()];
    a.cls = cls;
    a.name.assign(name);
    a.offset = objc::ivar_getOffset(ivar);
    return a.offset;
}

// Where the variable's reference lives inside the object, or null.
objc::Object** location(objc::Object* object, std::string_view name) {
    if (!object) return nullptr;
    const std::ptrdiff_t offset = objectOffset(objc::object_getClass(object), name);
    if (offset < 0) return nullptr;
    return reinterpret_cast<objc::Object**>(reinterpret_cast<unsigned char*>(object) + offset);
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
