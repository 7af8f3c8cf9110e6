/*
 * Keeps distinct objects in a vector and compares them by pointer, not by content. Building a set
 * and asking for membership share one linear search, so building takes time quadratic in the
 * number of objects, which suits small sets.
 */
#include "NSSet.h"

#include "NSArray.h"

#include <algorithm>

using objc::Strong;

void NSSet::registerMethods(objc::ClassBuilder<NSSet>& b) {
    b.method<&NSSet::count>("count");
    b.method<&NSSet::anyObject>("anyObject");
    b.method<&NSSet::containsObject>("containsObject:");
    b.method<&NSSet::allObjects>("allObjects");
}
OBJC_CLASS_DEFINE(NSSet, objc::NSObject)

NSSet::~NSSet() = default;

Strong<NSSet> NSSet::setWithObjects(const std::vector<objc::Object*>& objects) {
    auto s = objc::make<NSSet>();
    for (objc::Object* o : objects)
        if (o && !s->containsObject(o)) s->items_.emplace_back(o);
    return s;
}

// Gives the earliest inserted object, so repeated calls return the same one.
Strong<objc::Object> NSSet::anyObject() const { return items_.empty() ? Strong<objc::Object>() : items_.front(); }

bool NSSet::containsObject(const objc::Object* o) const {
    return o && std::any_of(items_.begin(), items_.end(), [o](const Strong<objc::Object>& i) { return i.get() == o; });
}

Strong<objc::Object> NSSet::allObjects() const {
    // The array is new on each call, so changing it leaves the set as it was.
    auto a = NSMutableArray::array();
    for (const auto& i : items_) a->addObject(i.get());
    return a;
}
