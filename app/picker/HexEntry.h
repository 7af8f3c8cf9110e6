#pragma once
// The picker's hex dialog: a typed text of exactly seven characters whose first
// is never looked at and whose last six are hexadecimal digits of either case.
#include "app/common/MessageKeys.h"
#include "store/ColorText.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr const char* kHexErrorTitle = "Parlume";
inline constexpr const char* kHexDigits = "0123456789ABCDEFabcdef";

struct HexEntry {
    // The text put back into the field when the length was right: the typed text
    // without its first character. Empty (and the field left alone) otherwise.
    std::optional<std::string> fieldText;
    // The colour to hand back, alpha 1; none: show the HEX_ERROR alert.
    std::optional<store::Rgb8> color;

    // Lengths count UTF-16 code units, as the field does: a character outside the
    // basic plane counts two, and dropping the first unit of one leaves half of
    // it, which is no digit.
    static HexEntry validate(std::string_view typedUtf8);
};

} // namespace app
