// Lines of the bulletin store's file, which SpringBoard reads at start: whatever a
// line holds, a parsed bulletin formats back to a line that parses to the same bulletin.
#include "platform/springboard/BulletinStore.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    std::optional<StoredBulletin> b = parseStoredBulletin(line);
    if (!b) return 0;
    std::optional<StoredBulletin> again = parseStoredBulletin(formatStoredBulletin(*b));
    if (!again || again->id != b->id || again->section != b->section || again->title != b->title ||
        again->message != b->message)
        __builtin_trap();
    return 0;
}
