// Body markup of desktop notifications reduced to plain text: never more than the
// limit, always valid UTF-8 without NUL, and plain text stays as it is.
#include "platform/springboard/NotificationMarkup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string out = notificationmarkup::plainText(in);
    if (out.size() > notificationmarkup::kMaxTextBytes) std::abort();
    if (out.find('\0') != std::string::npos) std::abort();
    // The result is its own bounded form: valid UTF-8 already.
    if (notificationmarkup::bounded(out) != out) std::abort();
    // Text without markup characters comes out unchanged (when valid and short).
    if (in.find_first_of("<&") == std::string_view::npos && notificationmarkup::bounded(in) == in &&
        in.find('\0') == std::string_view::npos && out != in)
        std::abort();
    return 0;
}
