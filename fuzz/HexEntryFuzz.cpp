// The picker's hex dialog and the pages' alpha dialog take whatever was typed.
#include "app/pages/AlphaEntry.h"
#include "app/picker/HexEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view typed(reinterpret_cast<const char*>(data), size);
    app::HexEntry hex = app::HexEntry::validate(typed);
    if (hex.color && (!hex.fieldText || hex.fieldText->size() != 6)) std::abort();
    app::AlphaEntry alpha = app::AlphaEntry::validate(typed);
    if (alpha.verdict == app::AlphaEntry::Verdict::Accepted && !(alpha.value >= 0 && alpha.value <= 1)) std::abort();
    return 0;
}
