#pragma once
// The stored texts of colours and alphas, with no platform types involved:
// six hex digits RRGGBB for a colour, a decimal number for an alpha.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// A colour as three 8-bit components; a stored colour always has alpha 1.
struct Rgb8 {
    uint8_t r = 0; // red, 0..255
    uint8_t g = 0; // green, 0..255
    uint8_t b = 0; // blue, 0..255
    bool operator==(const Rgb8&) const = default;
};

// Exactly six hex digits, either case, nothing trimmed, no prefix.
std::optional<Rgb8> parseHexColor(std::string_view text);

// Six lower-case hex digits.
std::string formatHexColor(Rgb8 c);

// A component from 0 to 1 as its byte: times 255 in double precision, then
// truncated toward zero. Values outside 0..1 (and NaN) are pinned to 0..255 so
// that the text written is always six digits.
uint8_t byteFromComponent(double c);

// A byte as a component from 0 to 1, the quotient in single precision.
inline float componentFromByte(uint32_t v) { return static_cast<float>(v) / 255.0f; }

// The number at the start of an alpha text in single precision: leading white
// space skipped, then the longest prefix of the form
//   [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits]
// and 0 when there is none. Not clamped; out-of-range magnitudes give ±inf or ±0.
float alphaFromText(std::string_view text);

// How many characters of text the number of alphaFromText spans, white space
// included; 0 when there is no number.
size_t alphaPrefixLength(std::string_view text);

} // namespace store
