#pragma once
// Text with attributes over ranges of UTF-16 units. The attributes are kept as
// runs that cover the whole text in order, so that a renderer can walk them.
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/Runtime.h"

#include <map>
#include <string>
#include <vector>

// Attribute names; the colour value is a UIColor, the font a UIFont.
extern const std::string NSForegroundColorAttributeName;
extern const std::string NSFontAttributeName;
extern const std::string NSBackgroundColorAttributeName;

class NSMutableAttributedString;

class NSAttributedString : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSAttributedString)
public:
    using Attributes = std::map<std::string, objc::Strong<objc::Object>>;
    struct Run {
        NSRange range;         // the units this run covers
        Attributes attributes; // what holds over all of them
    };

    NSAttributedString() = default;
    // The whole text carries attributes.
    static objc::Strong<NSAttributedString> make(std::string text, Attributes attributes = {});

    const std::string& string() const { return text_; }
    // Runtime: "length"; UTF-16 units.
    size_t length() const { return length_; }
    // Runtime: "mutableCopy".
    objc::Strong<NSMutableAttributedString> mutableCopy() const;
    // The value of name at a unit, or null (also for an index past the end).
    objc::Strong<objc::Object> attribute(const std::string& name, size_t index) const;
    // All attributes at a unit; effectiveRange, when given, receives the run's range.
    Attributes attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const;
    // Contiguous, non-empty, in order; empty for an empty text. Neighbouring runs differ.
    const std::vector<Run>& runs() const { return runs_; }
    // The byte range in string() of a unit range (for renderers working in UTF-8).
    std::pair<size_t, size_t> byteRange(NSRange range) const;
    bool isEqualToAttributedString(const NSAttributedString* other) const;

protected:
    void assign(std::string text, Attributes attributes);
    void copyFrom(const NSAttributedString& other);
    // Splits the runs so that one starts at unit i; the index of that run.
    size_t splitAt(size_t i);
    void coalesce();

    std::string text_;      // UTF-8
    size_t length_ = 0;     // UTF-16 units of text_
    std::vector<Run> runs_; // cover [0, length_)
};

class NSMutableAttributedString : public NSAttributedString {
    OBJC_CLASS_DECLARE(NSMutableAttributedString)
public:
    NSMutableAttributedString() = default;
    static objc::Strong<NSMutableAttributedString> make(std::string text, Attributes attributes = {});

    // Sets name to value over range (clamped to the text); a null value removes it.
    void addAttribute(const std::string& name, objc::Object* value, NSRange range);
    void addAttributes(const Attributes& attributes, NSRange range);
    void removeAttribute(const std::string& name, NSRange range);
    // Appends another text with its attributes.
    void appendAttributedString(const NSAttributedString* other);
    // Replaces the text, keeping no attributes but those given.
    void setString(std::string text, Attributes attributes = {});

private:
    // Sets or (null value) removes one attribute over range; merge joins the runs
    // that now agree, which a caller setting several at once does after the last.
    void setAttribute(const std::string& name, objc::Object* value, NSRange range, bool merge);
};
