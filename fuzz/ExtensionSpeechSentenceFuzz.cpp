// The spoken sentence from a saved template and the bulletin's texts: any bytes
// give a sentence or nothing, without a crash, and a template without "@" is
// spoken unchanged up to the longest sentence.
#include "extension/SpeechHooks.h"
#include "platform/foundation/NSString.h"
#include "platform/speech/Speech.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four texts separated by NUL bytes: template, app name, title, message.
    std::string parts[4];
    size_t part = 0;
    for (size_t i = 0; i < size && part < 4; ++i) {
        if (data[i] == 0) ++part;
        else parts[part] += static_cast<char>(data[i]);
    }
    auto templ = NSString::string(parts[0]);
    auto sentence =
        parlume::speechSentence(templ, NSString::string(parts[1]), NSString::string(parts[2]), NSString::string(parts[3]));
    if (!sentence) std::abort();
    if (parts[0].find('@') == std::string::npos && *sentence != speech::limitSentence(parts[0], speech::maxSpokenCharacters()))
        std::abort();
    return 0;
}
