#pragma once
// A map from text keys to objects, and its mutable subclass; keys iterate in
// byte order.
#include "platform/objc/Runtime.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class NSString;

class NSDictionary : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSDictionary)
public:
    using Items = std::map<std::string, objc::Strong<objc::Object>, std::less<>>;
    NSDictionary() = default;
    static objc::Strong<NSDictionary> dictionary();
    static objc::Strong<NSDictionary> dictionaryWithObjects(Items items);
    // A property list file (XML or binary) at a device path whose top level is a
    // dictionary; null otherwise.
    static objc::Strong<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

    // Runtime: "count".
    size_t count() const { return items_.size(); }
    // Null when absent. Runtime: "objectForKey:" with an NSString key.
    objc::Strong<objc::Object> objectForKey(std::string_view key) const;
    // The value when it is a string, else null.
    objc::Strong<NSString> stringForKey(std::string_view key) const;
    std::vector<std::string> allKeys() const;
    const Items& items() const { return items_; }
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

protected:
    Items items_; // key -> value, never null values
};

class NSMutableDictionary : public NSDictionary {
    OBJC_CLASS_DECLARE(NSMutableDictionary)
public:
    NSMutableDictionary() = default;
    static objc::Strong<NSMutableDictionary> dictionary();
    // Runtime: "setObject:forKey:"; a null object removes the key.
    void setObject(objc::Object* o, std::string_view key);
    void removeObjectForKey(std::string_view key);
    void removeAllObjects();
};
