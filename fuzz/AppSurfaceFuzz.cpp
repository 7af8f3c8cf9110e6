// Messages an app sends SpringBoard on its socket: decoded, and a decoded Frame checked
// the way SpringBoard checks it before reading the shared buffer.
#include "platform/uikit/AppSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto m = appsurface::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!m) return 0;
    if (m->payload.size() != m->header.length) __builtin_trap();
    return 0;
}
