#include "store/ColorText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace store {
namespace {

// Has a slot for each byte value, so a lookup needs no range check; -1 marks a byte that is not a
// hex digit.
constexpr std::array<int8_t, 256> makeHexTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<int8_t>(c - 'A' + 10);
    return t;
}
constexpr std::array<int8_t, 256> kHex = makeHexTable();
constexpr char kDigits[] = "0123456789abcdef";

// Needs s[i + 1] to exist. A -1 in either place makes hi | lo negative. The text a7 gives 10 * 16
// + 7 = 167.
int pair(std::string_view s, size_t i) {
    // Without the cast a byte above 127 could become a negative index where char is signed.
    int hi = kHex[static_cast<unsigned char>(s[i])];
    int lo = kHex[static_cast<unsigned char>(s[i + 1])];
    return (hi | lo) < 0 ? -1 : hi * 16 + lo;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The C library's white space in the "C" locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The pieces of an alpha text, as scanned by the grammar.
struct Scan {
    size_t numberBegin = 0; // first character after the sign
    size_t end = 0;         // one past the number; 0 when there is none
    bool negative = false;  // a '-' sign was given
    int64_t magnitude = 0;  // decimal exponent of the leading non-zero digit, roughly
    bool zero = true;       // every mantissa digit is 0
};

Scan scan(std::string_view s) {
    Scan r;
    size_t i = 0, n = s.size();
    while (i < n && isSpace(s[i])) ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
    r.numberBegin = i;
    size_t intBegin = i;
    while (i < n && isDigit(s[i])) ++i;
    size_t intDigits = i - intBegin;
    size_t fracDigits = 0;
    int64_t lead = 0; // position of the first non-zero digit relative to the point
    for (size_t k = intBegin; k < intBegin + intDigits; ++k)
        if (s[k] != '0') {
            r.zero = false;
            lead = static_cast<int64_t>(intBegin + intDigits - k);
            break;
        }
    if (i < n && s[i] == '.') {
        size_t fracBegin = i + 1;
        size_t j = fracBegin;
        while (j < n && isDigit(s[j])) ++j;
        fracDigits = j - fracBegin;
        if (intDigits + fracDigits > 0) i = j;
        if (r.zero)
            for (size_t k = fracBegin; k < j; ++k)
                if (s[k] != '0') {
                    r.zero = false;
                    lead = -static_cast<int64_t>(k - fracBegin);
                    break;
                }
    }
    if (intDigits + fracDigits == 0) return Scan{};
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        if (j < n && isDigit(s[j])) {
            int64_t e = 0;
            for (; j < n && isDigit(s[j]); ++j)
                if (e < 1'000'000'000'000) e = e * 10 + (s[j] - '0');
            lead += expNegative ? -e : e;
            i = j;
        }
    }
    r.end = i;
    r.magnitude = lead;
    return r;
}

} // namespace

std::optional<Rgb8> parseHexColor(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    int r = pair(text, 0), g = pair(text, 2), b = pair(text, 4);
    if ((r | g | b) < 0) return std::nullopt;
    return Rgb8{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

std::string formatHexColor(Rgb8 c) {
    return std::string{kDigits[c.r >> 4], kDigits[c.r & 15], kDigits[c.g >> 4],
                       kDigits[c.g & 15], kDigits[c.b >> 4], kDigits[c.b & 15]};
}

uint8_t byteFromComponent(double c) {
    double v = c * 255.0;
    if (!(v > 0)) return 0; // also NaN
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

size_t alphaPrefixLength(std::string_view text) { return scan(text).end; }

float alphaFromText(std::string_view text) {
    Scan s = scan(text);
    if (s.end == 0) return 0.0f;
    float v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + s.numberBegin, text.data() + s.end, v);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) v = s.magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    else if (ec != std::errc{}) v = 0.0f;
    return s.negative ? -v : v;
}

} // namespace store
