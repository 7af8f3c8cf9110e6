// The bounded fill of the speech template against the plain three passes: any
// template and values, placeholders in any of them, any cut, give the cut of the
// whole sentence.
#include "platform/speech/Speech.h"
#include "store/SpeechTemplate.h"
#include "tests/support/PlainSpeechFill.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the cut; four texts follow, separated by NUL bytes:
    // template, title, producer, preview. Bytes 0x01 to 0x03 stand for whole
    // placeholders, so that the fuzzer reaches them easily.
    const size_t cut = data[0] < 0xF0 ? data[0] % 48 : speech::maxSpokenCharacters();
    const char* const placeholders[] = {store::kTitlePlaceholder, store::kProducerPlaceholder, store::kPreviewPlaceholder};
    std::string parts[4];
    size_t part = 0;
    for (size_t i = 1; i < size && part < 4; ++i) {
        if (data[i] == 0) ++part;
        else if (data[i] <= 3) parts[part] += placeholders[data[i] - 1];
        else parts[part] += static_cast<char>(data[i]);
    }
    std::string bounded = store::fillSpeechTemplate(parts[0], parts[1], parts[2], parts[3], cut);
    if (auto whole = testsupport::plainSpeechFill(parts[0], parts[1], parts[2], parts[3], size_t(1) << 22)) {
        if (bounded != speech::limitSentence(*whole, cut)) std::abort();
    } else if (bounded.size() > 4 * cut) {
        std::abort(); // too long to check whole, but never more than the cut allows
    }
    return 0;
}
