#include "store/SpeechTemplate.h"

#include "platform/foundation/NSString.h"

namespace store {

std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview) {
    objc::Strong<NSString> sentence = NSString::string(templateText);
    sentence = sentence->stringByReplacingOccurrencesOfString(kTitlePlaceholder, title);
    sentence = sentence->stringByReplacingOccurrencesOfString(kProducerPlaceholder, producer);
    sentence = sentence->stringByReplacingOccurrencesOfString(kPreviewPlaceholder, preview);
    return sentence->str();
}

} // namespace store
