// JSON text into platform objects: must never crash, leak or recurse without bound.
#include "platform/foundation/NSJSONSerialization.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NSJSONSerialization::JSONObjectWithBytes({data, size});
    return 0;
}
