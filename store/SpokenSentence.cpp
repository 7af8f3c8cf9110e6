#include "store/SpokenSentence.h"

#include "platform/speech/AVAudioSession.h"
#include "platform/speech/AVSpeechSynthesizer.h"
#include "platform/speech/AVSpeechUtterance.h"

namespace store {

void speakSentence(std::string sentence) {
    AVAudioSession* session = AVAudioSession::sharedInstance();
    session->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers, nullptr);
    session->setActive(true, nullptr);

    objc::Strong<AVSpeechSynthesizer> synthesizer = objc::make<AVSpeechSynthesizer>();
    objc::Strong<AVSpeechUtterance> utterance = objc::make<AVSpeechUtterance>();
    utterance->initWithString(std::move(sentence));
    utterance->setRate(AVSpeechUtteranceMinimumSpeechRate);
    synthesizer->speakUtterance(utterance.get());
}

} // namespace store
