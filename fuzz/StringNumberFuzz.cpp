// Checks the leading-number reader of texts (floatValue) against references built another
// way: a regular expression for the grammar and strtof/strtod for the value.
#include "platform/foundation/NSString.h"

#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {
const std::regex& grammar() {
    static const std::regex re(R"(^[ \t\n\v\f\r]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)",
                               std::regex::ECMAScript | std::regex::optimize);
    return re;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t length = leadingDecimalNumberLength(text);
    std::string prefix = text.substr(0, length);
    if (text.size() <= 512) {
        std::smatch m;
        size_t ref = std::regex_search(text, m, grammar()) ? static_cast<size_t>(m.length(0)) : 0;
        if (ref != length) {
            std::fprintf(stderr, "\"%s\": length %zu, reference %zu\n", text.c_str(), length, ref);
            std::abort();
        }
    }
    auto s = NSString::string(text);
    float got = s->floatValue();
    float ref = length ? std::strtof(prefix.c_str(), nullptr) : 0.0f;
    double gotD = s->doubleValue();
    double refD = length ? std::strtod(prefix.c_str(), nullptr) : 0.0;
    // strtof gives the largest finite value's neighbours on overflow as HUGE_VALF, as the
    // reader does; underflow may keep a denormal where the reader gives 0, so compare
    // those by magnitude.
    bool same = std::memcmp(&got, &ref, sizeof got) == 0 || (got == 0 && std::fabs(ref) < std::numeric_limits<float>::min());
    bool sameD =
        std::memcmp(&gotD, &refD, sizeof gotD) == 0 || (gotD == 0 && std::fabs(refD) < std::numeric_limits<double>::min());
    if (!same || !sameD) {
        std::fprintf(stderr, "\"%s\": %a / %a, reference %a / %a\n", text.c_str(), got, gotD, ref, refD);
        std::abort();
    }
    return 0;
}
