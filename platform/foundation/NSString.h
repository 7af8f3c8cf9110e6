#pragma once
// An immutable text, held as UTF-8; lengths and indices count UTF-16 units.
#include "platform/foundation/NSRange.h"
#include "platform/objc/Runtime.h"

#include <optional>
#include <string>
#include <string_view>

class NSCharacterSet;

// Text encodings of the read and write calls.
enum NSStringEncoding : unsigned long {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4
};

class NSString : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSString)
public:
    NSString() = default;
    explicit NSString(std::string utf8);
    // Text whose UTF-16 length the caller has counted already, as it built the text.
    NSString(std::string utf8, size_t utf16Length);

    static objc::Strong<NSString> string(std::string_view utf8);
    static objc::Strong<NSString> stringWithLength(std::string utf8, size_t utf16Length);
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
    // Runtime: "substringFromIndex:"; the text from a UTF-16 index (clamped to the
    // length) to the end. An index inside a surrogate pair starts after the pair.
    objc::Strong<NSString> substringFromIndex(size_t index) const;
    // Runtime: "rangeOfCharacterFromSet:"; the UTF-16 range of the first character in the
    // set, or {NSNotFound, 0} when there is none (or the set is null).
    NSRange rangeOfCharacterFromSet(const NSCharacterSet* set) const;
    // Runtime: "floatValue", "doubleValue": the number the text begins with, read as the
    // phone reads it: leading blanks (spaces, tabs, line breaks) skipped, then the longest
    // decimal number there (sign, digits, a point, an exponent), the rest ignored; 0 when
    // the text does not begin with one, infinity of the sign when it is too large.
    float floatValue() const;
    double doubleValue() const;
    // True when every character is ASCII (0 to 127).
    bool isASCII() const;

    // The ASCII text of a regular file at a device path; null when the file is
    // missing, not a regular file, unreadable, larger than fileio::maxTextFileBytes()
    // or holds a byte over 127.
    static objc::Strong<NSString> stringWithContentsOfFile(std::string_view devicePath);
    // The same text as plain bytes, for readers that want no object: what
    // stringWithContentsOfFile holds, or nothing where it gives null.
    static std::optional<std::string> asciiContentsOfFile(std::string_view devicePath);
    // Writes the text as ASCII to a device path, always atomically (a
    // non-atomic write would expose a half-written file, so atomically is
    // accepted for the call's shape only). False, with the old file untouched,
    // for a character outside ASCII or any file system failure.
    bool writeToFile(std::string_view devicePath, bool atomically) const;
    // Runtime: "writeToFile:atomically:encoding:error:". ASCII (1) fails for any
    // character outside ASCII; UTF-8 (4) writes the text as it is; other encodings fail.
    // Written atomically either way; true on success. No error object is made.
    bool writeToFileAtomicallyEncodingError(const NSString* devicePath, bool atomically, unsigned long encoding,
                                            objc::Strong<objc::Object>* error) const;
    // Runtime (class-level): "stringWithContentsOfFile:encoding:error:". ASCII (1) as
    // stringWithContentsOfFile; UTF-8 (4) any regular file of valid UTF-8; null otherwise.
    static objc::Strong<NSString> stringWithContentsOfFileEncoding(std::string_view devicePath, unsigned long encoding);

private:
    std::string text_;  // UTF-8 bytes
    size_t length_ = 0; // UTF-16 units, counted once
};

// The number a text begins with, as doubleValue reads it (see floatValue), and the bytes
// it takes up with the blanks before it (0 when there is no number).
double leadingDecimalNumber(std::string_view text);
size_t leadingDecimalNumberLength(std::string_view text);

// The code point of one UTF-8 sequence (as sequenceLength cuts them); U+FFFD for a
// malformed one.
char32_t decodeUtf8(std::string_view sequence);
// True when the text is well-formed UTF-8 (no stray, cut-off, overlong or surrogate sequence).
bool isValidUtf8(std::string_view utf8);

// Counts UTF-16 units of UTF-8 text (a malformed byte counts as one unit).
size_t utf16Length(std::string_view utf8);
// The byte offset of a UTF-16 index in UTF-8 text (clamped to the text's size).
size_t utf8OffsetOfUtf16Index(std::string_view utf8, size_t index);
