#pragma once
// The strict UTF-8 check that the control protocol and the notification markup share:
// both refuse what a terminal or a label would show other than as written.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8 {

// Length of the valid UTF-8 character at s[i], or 0 when there is none: a NUL, a stray
// or cut-off byte, an overlong form, a surrogate or a value past U+10FFFF.
inline size_t charLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c == 0 ? 0 : 1;
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        cp = c & 0x07;
    } else return 0;
    if (i + n >= s.size()) return 0;
    for (size_t k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return 0;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n + 1;
}

} // namespace utf8
