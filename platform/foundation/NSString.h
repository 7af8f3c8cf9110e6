#pragma once
// An immutable text, held as UTF-8; lengths and indices count UTF-16 units.
#include "platform/foundation/NSRange.h"
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class NSString : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSString)
public:
    NSString() = default;
    explicit NSString(std::string utf8);

    static objc::Strong<NSString> string(std::string_view utf8);
    // Runtime: "length"; the number of UTF-16 units.
    size_t length() const { return length_; }
    const std::string& str() const { return text_; }
    const char* UTF8String() const { return text_.c_str(); }

    // Runtime: "isEqualToString:"; false for null.
    bool isEqualToString(const NSString* other) const;
    // Runtime: "stringByReplacingOccurrencesOfString:withString:". Every
    // occurrence of target, literal and case-sensitive, left to right without
    // overlaps, replaced by replacement. An empty or null target, or a null
    // replacement, gives an unchanged copy.
    objc::Strong<NSString> stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement) const;
    objc::Strong<NSString> stringByReplacingOccurrencesOfString(std::string_view target, std::string_view replacement) const;
    // The text from a UTF-16 index (clamped to the length) to the end.
    objc::Strong<NSString> substringFromIndex(size_t index) const;
    // True when every character is ASCII (0 to 127).
    bool isASCII() const;

    // The ASCII text of a regular file at a device path; null when the file is
    // missing, not a regular file, unreadable, larger than fileio::maxTextFileBytes()
    // or holds a byte over 127.
    static objc::Strong<NSString> stringWithContentsOfFile(std::string_view devicePath);
    // Writes the text as ASCII to a device path, always atomically (a
    // non-atomic write would expose a half-written file, so atomically is
    // accepted for the call's shape only). False, with the old file untouched,
    // for a character outside ASCII or any file system failure.
    bool writeToFile(std::string_view devicePath, bool atomically) const;

private:
    std::string text_;   // UTF-8 bytes
    size_t length_ = 0;  // UTF-16 units, counted once
};

// Counts UTF-16 units of UTF-8 text (a malformed byte counts as one unit).
size_t utf16Length(std::string_view utf8);
// The byte offset of a UTF-16 index in UTF-8 text (clamped to the text's size).
size_t utf8OffsetOfUtf16Index(std::string_view utf8, size_t index);
