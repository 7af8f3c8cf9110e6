#pragma once
// A set of characters (Unicode code points), as texts test their characters against.
#include "platform/objc/Runtime.h"

#include <string_view>
#include <unordered_set>

class NSString;

class NSCharacterSet : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSCharacterSet)
public:
    NSCharacterSet() = default;
    ~NSCharacterSet() override;

    // Runtime (class-level): "characterSetWithCharactersInString:": the characters of the
    // text (empty for null).
    static objc::Strong<NSCharacterSet> characterSetWithCharactersInString(const NSString* text);
    static objc::Strong<NSCharacterSet> withCharacters(std::string_view utf8);
    // Runtime: "invertedSet": every character not in this set.
    objc::Strong<NSCharacterSet> invertedSet() const;
    // Runtime: "characterIsMember:" (a UTF-16 unit); longCharacterIsMember: for any code point.
    bool characterIsMember(char32_t c) const;
    bool longCharacterIsMember(unsigned c) const { return characterIsMember(static_cast<char32_t>(c)); }

private:
    std::unordered_set<char32_t> members_; // the characters named
    bool inverted_ = false;                // true: the set is everything else
};
