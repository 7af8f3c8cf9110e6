#pragma once
// An unordered collection of distinct objects (by identity), as touch events hand them over.
#include "platform/objc/Runtime.h"

#include <vector>

class NSSet : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSSet)
public:
    NSSet() = default;
    ~NSSet() override;
    // The objects once each, nulls left out.
    static objc::Strong<NSSet> setWithObjects(const std::vector<objc::Object*>& objects);

    // Runtime: "count", "anyObject" (null when empty), "containsObject:", "allObjects".
    size_t count() const { return items_.size(); }
    objc::Strong<objc::Object> anyObject() const;
    bool containsObject(const objc::Object* o) const;
    objc::Strong<objc::Object> allObjects() const;
    const std::vector<objc::Strong<objc::Object>>& items() const { return items_; }

private:
    std::vector<objc::Strong<objc::Object>> items_; // distinct, in insertion order
};
