#pragma once
// A range of UTF-16 code units, as texts count them, with its runtime encoding.
#include "platform/objc/Encoding.h"

struct NSRange {
    unsigned long location = 0; // first unit
    unsigned long length = 0;   // number of units
    bool operator==(const NSRange&) const = default;
    unsigned long end() const { return location + length; }
};

inline NSRange NSMakeRange(unsigned long location, unsigned long length) { return {location, length}; }

// Returned by searches that found nothing.
inline constexpr unsigned long NSNotFound = static_cast<unsigned long>(-1) >> 1;

template <>
struct objc::Encode<NSRange> {
    static constexpr std::string_view value = "{_NSRange=QQ}";
};
