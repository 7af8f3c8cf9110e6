#pragma once
// JSON text (nlohmann-json) to platform objects: arrays -> NSMutableArray,
// objects -> NSMutableDictionary (a repeated key keeps the last value),
// strings -> NSString, numbers -> NSNumber (integers stay integers), true and
// false -> NSNumber booleans, null -> NSNull. Any top-level value is accepted.
#include "platform/objc/Runtime.h"

#include <span>

class NSData;

class NSJSONSerialization : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSJSONSerialization)
public:
    // Deeper documents are refused, so that hostile input cannot exhaust the stack.
    static constexpr int kMaxDepth = 512;

    // The object, or null for null data, text that is not JSON (also invalid
    // UTF-8 or trailing garbage) or nesting deeper than kMaxDepth.
    static objc::Strong<objc::Object> JSONObjectWithData(const NSData* data);
    static objc::Strong<objc::Object> JSONObjectWithBytes(std::span<const unsigned char> bytes);
};
