#include "NSDictionary.h"

#include "NSString.h"
#include "PropertyList.h"

using objc::Object;
using objc::Strong;

OBJC_CLASS_DEFINE(NSDictionary, objc::NSObject)
OBJC_CLASS_DEFINE(NSMutableDictionary, NSDictionary)

namespace {
Strong<Object> objectFor(Object* self, objc::SEL, Object* key) {
    NSString* k = objc::cast<NSString>(key);
    // A key that is not an NSString finds nothing; it is not converted to text.
    return k ? static_cast<NSDictionary*>(self)->objectForKey(k->str()) : nullptr;
}
void setObjectFor(Object* self, objc::SEL, Object* value, Object* key) {
    NSString* k = objc::cast<NSString>(key);
    if (k) static_cast<NSMutableDictionary*>(self)->setObject(value, k->str());
}
} // namespace

void NSDictionary::registerMethods(objc::ClassBuilder<NSDictionary>& b) {
    b.method<&NSDictionary::count>("count");
    b.function("objectForKey:", &objectFor);
}

void NSMutableDictionary::registerMethods(objc::ClassBuilder<NSMutableDictionary>& b) {
    b.function("setObject:forKey:", &setObjectFor);
}

Strong<NSDictionary> NSDictionary::dictionary() { return objc::make<NSDictionary>(); }

Strong<NSDictionary> NSDictionary::dictionaryWithObjects(Items items) {
    auto d = objc::make<NSDictionary>();
    for (auto& [k, v] : items)
        if (v) d->items_.emplace(k, std::move(v));
    return d;
}

Strong<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view devicePath) {
    // The cast turns a list whose top level is, say, an array into null.
    return objc::cast<NSDictionary>(propertyListWithContentsOfFile(devicePath));
}

Strong<Object> NSDictionary::objectForKey(std::string_view key) const {
    // The map's std::less<> comparator lets find take the string_view directly, without building a
    // std::string.
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second;
}

Strong<NSString> NSDictionary::stringForKey(std::string_view key) const { return objc::cast<NSString>(objectForKey(key)); }

std::vector<std::string> NSDictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(items_.size());
    for (const auto& [k, v] : items_) keys.push_back(k);
    return keys;
}

Strong<NSMutableDictionary> NSMutableDictionary::dictionary() { return objc::make<NSMutableDictionary>(); }

void NSMutableDictionary::setObject(Object* o, std::string_view key) {
    if (!o) {
        removeObjectForKey(key);
        return;
    }
    auto it = items_.find(key);
    if (it != items_.end()) it->second = Strong<Object>(o);
    else items_.emplace(std::string(key), Strong<Object>(o));
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
    // Erasing goes through find because erase by a string_view key is not available before C++23.
    // An absent key is ignored.
    auto it = items_.find(key);
    if (it != items_.end()) items_.erase(it);
}

void NSMutableDictionary::removeAllObjects() { items_.clear(); }
