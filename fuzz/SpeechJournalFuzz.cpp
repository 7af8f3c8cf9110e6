// The speech journal reader: lines from any process that could write the file.
#include "platform/speech/Speech.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto entries = speech::parseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t total = 0;
    for (const auto& e : entries) total += e.text.size() + e.category.size() + e.wavPath.size();
    // Fields come from the input (invalid UTF-8 never gets in), so they never outgrow it.
    if (total > size) __builtin_trap();
    return 0;
}
