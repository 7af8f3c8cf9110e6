#include "NSArray.h"

using objc::Object;
using objc::Strong;

OBJC_CLASS_DEFINE(NSArray, objc::NSObject)
OBJC_CLASS_DEFINE(NSMutableArray, NSArray)

namespace {
Strong<Object> objectAt(Object* self, objc::SEL, unsigned long i) { return static_cast<NSArray*>(self)->objectAtIndex(i); }
} // namespace

void NSArray::registerMethods(objc::ClassBuilder<NSArray>& b) {
    b.method<&NSArray::count>("count");
    b.function("objectAtIndex:", &objectAt);
}

void NSMutableArray::registerMethods(objc::ClassBuilder<NSMutableArray>& b) {
    b.method<&NSMutableArray::addObject>("addObject:");
}

Strong<NSArray> NSArray::array() { return objc::make<NSArray>(); }

Strong<NSArray> NSArray::arrayWithObjects(Items items) {
    auto a = objc::make<NSArray>();
    for (auto& o : items)
        if (o) a->items_.push_back(std::move(o));
    return a;
}

Strong<Object> NSArray::objectAtIndex(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
Strong<Object> NSArray::firstObject() const { return items_.empty() ? nullptr : items_.front(); }
Strong<Object> NSArray::lastObject() const { return items_.empty() ? nullptr : items_.back(); }

Strong<NSMutableArray> NSMutableArray::array() { return objc::make<NSMutableArray>(); }

void NSMutableArray::addObject(Object* o) {
    if (o) items_.emplace_back(o);
}

void NSMutableArray::insertObject(Object* o, size_t index) {
    if (!o) return;
    // Clamping turns a far index into an append: index 9 in a list of 3 inserts at 3.
    if (index > items_.size()) index = items_.size();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), Strong<Object>(o));
}

void NSMutableArray::removeObjectAtIndex(size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void NSMutableArray::removeAllObjects() { items_.clear(); }
