// Property lists (XML or binary) into platform objects: hostile nesting, cycles
// and malformed tables must be refused, not crash.
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    propertyListFromBytes({data, size});
    return 0;
}
