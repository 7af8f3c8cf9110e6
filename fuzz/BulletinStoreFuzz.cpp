// The bulletin store's file, which SpringBoard reads at start. Whatever a line holds, a
// parsed bulletin formats back to a line that parses to the same bulletin; whatever the
// file holds, reading it leaves distinct numbers, and the bulletins it leaves, written
// out again, read back the same.
#include "platform/springboard/BulletinStore.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

bool same(const StoredBulletin& a, const StoredBulletin& b) {
    return a.id == b.id && a.section == b.section && a.title == b.title && a.message == b.message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<StoredBulletin> b = parseStoredBulletin(text)) {
        std::optional<StoredBulletin> again = parseStoredBulletin(formatStoredBulletin(*b));
        if (!again || !same(*again, *b)) __builtin_trap();
    }
    std::vector<StoredBulletin> kept = readStoredBulletins(text);
    std::set<long> ids;
    std::string compacted;
    for (const StoredBulletin& b : kept) {
        if (!ids.insert(b.id).second) __builtin_trap();
        compacted += formatStoredBulletin(b) + "\n";
    }
    std::vector<StoredBulletin> back = readStoredBulletins(compacted);
    if (back.size() != kept.size()) __builtin_trap();
    for (size_t i = 0; i < kept.size(); ++i)
        if (!same(back[i], kept[i])) __builtin_trap();
    return 0;
}
