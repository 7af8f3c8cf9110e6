// Checks the colour and alpha text readers against references built another
// way: a regular expression for the grammar, strtof for the value, and
// isxdigit/strtoul/printf for hex colours.
#include "store/ColorText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

const std::regex& alphaGrammar() {
    static const std::regex re(R"(^[ \t\n\v\f\r]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)",
                               std::regex::ECMAScript | std::regex::optimize);
    return re;
}

void checkAlpha(const std::string& text) {
    // std::regex recurses per character; longer texts are left to the value check below.
    size_t refLength = 0;
    float refValue = 0;
    std::smatch m;
    bool matched = text.size() <= 512 && std::regex_search(text, m, alphaGrammar());
    if (text.size() <= 512) {
        if (matched) {
            refLength = static_cast<size_t>(m.length(0));
            std::string prefix = m.str(0);
            refValue = std::strtof(prefix.c_str(), nullptr);
        }
        if (store::alphaPrefixLength(text) != refLength) std::abort();
    } else {
        refLength = store::alphaPrefixLength(text);
        if (refLength) refValue = std::strtof(text.substr(0, refLength).c_str(), nullptr);
    }
    float got = store::alphaFromText(text);
    if (std::memcmp(&got, &refValue, sizeof got) != 0) {
        std::fprintf(stderr, "alpha \"%s\": %a, reference %a\n", text.c_str(), got, refValue);
        std::abort();
    }
}

void checkHex(const std::string& text) {
    bool valid = text.size() == 6;
    for (char c : text) valid = valid && std::isxdigit(static_cast<unsigned char>(c));
    std::optional<store::Rgb8> got = store::parseHexColor(text);
    if (got.has_value() != valid) std::abort();
    if (!valid) return;
    unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    if (got->r != ((v >> 16) & 255) || got->g != ((v >> 8) & 255) || got->b != (v & 255)) std::abort();
    char ref[7];
    std::snprintf(ref, sizeof ref, "%02x%02x%02x", got->r, got->g, got->b);
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (store::formatHexColor(*got) != ref || lower != ref) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    checkAlpha(text);
    checkHex(text);
    // Six-byte windows reach the hex reader's accepting path often.
    for (size_t i = 0; i + 6 <= size && i < 64; ++i) checkHex(text.substr(i, 6));
    return 0;
}
