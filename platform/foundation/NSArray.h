#pragma once
// An ordered list of objects, and its mutable subclass.
#include "platform/objc/Runtime.h"

#include <vector>

class NSArray : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSArray)
public:
    using Items = std::vector<objc::Strong<objc::Object>>;
    NSArray() = default;
    static objc::Strong<NSArray> array();
    static objc::Strong<NSArray> arrayWithObjects(Items items);

    // Runtime: "count".
    size_t count() const { return items_.size(); }
    // Runtime: "objectAtIndex:"; null past the end.
    objc::Strong<objc::Object> objectAtIndex(size_t index) const;
    objc::Strong<objc::Object> firstObject() const;
    objc::Strong<objc::Object> lastObject() const;
    const Items& items() const { return items_; }
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

protected:
    Items items_; // held in order
};

class NSMutableArray : public NSArray {
    OBJC_CLASS_DECLARE(NSMutableArray)
public:
    NSMutableArray() = default;
    static objc::Strong<NSMutableArray> array();
    // Runtime: "addObject:"; null is ignored.
    void addObject(objc::Object* o);
    void insertObject(objc::Object* o, size_t index); // index clamped
    void removeObjectAtIndex(size_t index);           // past the end: nothing
    void removeAllObjects();
};
