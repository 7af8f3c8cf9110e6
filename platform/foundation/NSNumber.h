#pragma once
// A boxed number: a boolean, a signed or unsigned integer or a double.
#include "platform/objc/Runtime.h"

#include <cstdint>
#include <string>

class NSNumber : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSNumber)
public:
    enum class Kind {
        Bool,
        Integer,
        Unsigned,
        Double
    };

    NSNumber() = default;
    static objc::Strong<NSNumber> numberWithBool(bool v);
    static objc::Strong<NSNumber> numberWithLong(long v);
    static objc::Strong<NSNumber> numberWithUnsignedLong(unsigned long v);
    static objc::Strong<NSNumber> numberWithDouble(double v);

    Kind kind() const { return kind_; }
    // Runtime: "boolValue", "intValue", "longValue", "doubleValue"; each converts.
    bool boolValue() const;
    int intValue() const;
    long longValue() const;
    unsigned long unsignedLongValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    // Equal when both are booleans of one value or both are numbers of one value.
    bool isEqualToNumber(const NSNumber* other) const;
    std::string stringValue() const;

private:
    Kind kind_ = Kind::Integer; // which member holds the value
    int64_t i_ = 0;             // Bool and Integer
    uint64_t u_ = 0;            // Unsigned
    double d_ = 0;              // Double
};
