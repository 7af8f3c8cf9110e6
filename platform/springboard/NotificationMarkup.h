#pragma once
// The body markup of desktop notifications (<b>, <i>, <u>, <a href>, <img src alt>)
// reduced to the plain text a bulletin shows and speech reads.
#include <cstddef>
#include <string>
#include <string_view>

namespace notificationmarkup {

// Longest text a bulletin takes from a desktop notification, in bytes; longer texts
// are cut at a character boundary.
inline constexpr size_t kMaxTextBytes = 8192;

// Tags of the markup go (an image leaves its alt text, <br> a line break); the five
// named entities and numeric character references are decoded. A '<' or '&' that
// starts no tag or entity stays as written, as programs often send plain text with
// them. Input is UTF-8; the result is valid UTF-8 without NUL, at most kMaxTextBytes.
std::string plainText(std::string_view markup);

// A plain text cut to at most maxBytes at a UTF-8 character boundary, NULs dropped.
std::string bounded(std::string_view text, size_t maxBytes = kMaxTextBytes);

} // namespace notificationmarkup
