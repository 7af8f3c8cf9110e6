#include "NSNumber.h"

#include <cmath>
#include <cstdio>
#include <limits>

using objc::Strong;

OBJC_CLASS_DEFINE(NSNumber, objc::NSObject)

void NSNumber::registerMethods(objc::ClassBuilder<NSNumber>& b) {
    b.method<&NSNumber::boolValue>("boolValue");
    b.method<&NSNumber::intValue>("intValue");
    b.method<&NSNumber::longValue>("longValue");
    b.method<&NSNumber::doubleValue>("doubleValue");
    b.method<&NSNumber::floatValue>("floatValue");
}

Strong<NSNumber> NSNumber::numberWithBool(bool v) {
    auto n = objc::make<NSNumber>();
    n->kind_ = Kind::Bool;
    n->i_ = v ? 1 : 0;
    return n;
}

Strong<NSNumber> NSNumber::numberWithLong(long v) {
    auto n = objc::make<NSNumber>();
    n->kind_ = Kind::Integer;
    n->i_ = v;
    return n;
}

Strong<NSNumber> NSNumber::numberWithUnsignedLong(unsigned long v) {
    auto n = objc::make<NSNumber>();
    n->kind_ = Kind::Unsigned;
    n->u_ = v;
    return n;
}

Strong<NSNumber> NSNumber::numberWithDouble(double v) {
    auto n = objc::make<NSNumber>();
    n->kind_ = Kind::Double;
    n->d_ = v;
    return n;
}

namespace {
// A double to an integer type, saturating, NaN as 0 (a plain cast would be undefined).
template <class I>
I saturate(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    // The largest long, 2^63 - 1, becomes 2^63 as a double, so the test must be >=: with > a value
    // of exactly 2^63 would reach the cast, where it does not fit.
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}
} // namespace

bool NSNumber::boolValue() const {
    switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
        return i_ != 0;
    case Kind::Unsigned:
        return u_ != 0;
    case Kind::Double:
        return d_ != 0;
    }
    return false;
}

long NSNumber::longValue() const {
    switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
        return static_cast<long>(i_);
    case Kind::Unsigned:
        return u_ > static_cast<uint64_t>(std::numeric_limits<long>::max()) ? std::numeric_limits<long>::max()
                                                                            : static_cast<long>(u_);
    case Kind::Double:
        return saturate<long>(d_);
    }
    return 0;
}

int NSNumber::intValue() const {
    if (kind_ == Kind::Double) return saturate<int>(d_);
    long v = longValue();
    // Clamping keeps large values large: 2^32 gives the highest int, where a plain cast would give
    // 0.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

unsigned long NSNumber::unsignedLongValue() const {
    switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
        return i_ < 0 ? 0 : static_cast<unsigned long>(i_);
    case Kind::Unsigned:
        return u_;
    case Kind::Double:
        return d_ <= 0 ? 0 : saturate<unsigned long>(d_);
    }
    return 0;
}

double NSNumber::doubleValue() const {
    switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
        return static_cast<double>(i_);
    case Kind::Unsigned:
        return static_cast<double>(u_);
    case Kind::Double:
        return d_;
    }
    return 0;
}

bool NSNumber::isEqualToNumber(const NSNumber* o) const {
    if (!o) return false;
    // A boolean equals only another boolean, so true and the integer 1 differ.
    if ((kind_ == Kind::Bool) != (o->kind_ == Kind::Bool)) return false;
    // One double makes it a comparison of doubles: 3 equals 3.0, and NaN equals nothing, not even
    // itself.
    if (kind_ == Kind::Double || o->kind_ == Kind::Double) return doubleValue() == o->doubleValue();
    if (kind_ == Kind::Unsigned || o->kind_ == Kind::Unsigned) {
        // The signs are compared first because unsignedLongValue() turns negatives into 0, which
        // would make -1 equal to an unsigned 0.
        bool negA = kind_ != Kind::Unsigned && i_ < 0, negB = o->kind_ != Kind::Unsigned && o->i_ < 0;
        return negA == negB && (negA ? i_ == o->i_ : unsignedLongValue() == o->unsignedLongValue());
    }
    return i_ == o->i_;
}

std::string NSNumber::stringValue() const {
    char buf[64];
    switch (kind_) {
    case Kind::Bool:
    case Kind::Integer:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(i_));
        break;
    case Kind::Unsigned:
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(u_));
        break;
    case Kind::Double:
        std::snprintf(buf, sizeof buf, "%.17g", d_);
        break;
    }
    return buf;
}
