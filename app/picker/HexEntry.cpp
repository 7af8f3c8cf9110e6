#include "app/picker/HexEntry.h"

namespace app {

namespace {

// Bytes and UTF-16 units of the UTF-8 sequence at i; a stray or cut-off byte counts alone.
struct Sequence {
    size_t bytes;
    size_t units;
};
Sequence sequenceAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + len > s.size()) len = 1;
    return {len, len == 4 ? 2u : 1u};
}

} // namespace

HexEntry HexEntry::validate(std::string_view typed) {
    HexEntry e;
    size_t units = 0;
    for (size_t i = 0; i < typed.size();) {
        Sequence q = sequenceAt(typed, i);
        units += q.units;
        i += q.bytes;
    }
    if (units != 7) return e;
    Sequence first = sequenceAt(typed, 0);
    std::string rest(typed.substr(first.bytes));
    e.fieldText = rest;
    // A first character of two units leaves its second half in front of the rest.
    if (first.units != 1) return e;
    if (rest.size() != 6 || rest.find_first_not_of(kHexDigits) != std::string::npos) return e;
    e.color = store::parseHexColor(rest);
    return e;
}

} // namespace app
