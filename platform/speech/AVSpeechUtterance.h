#pragma once
// One sentence to speak and how: rate, pitch and volume. The synthesiser reads
// these when the utterance is queued; later changes affect later queuings only.
#include "platform/objc/Runtime.h"

#include <string>

// Speaking rates, from slowest to fastest; see speech::wordsPerMinute for the voice's speed.
constexpr float AVSpeechUtteranceMinimumSpeechRate = 0.0f;
constexpr float AVSpeechUtteranceDefaultSpeechRate = 0.5f;
constexpr float AVSpeechUtteranceMaximumSpeechRate = 1.0f;

class AVSpeechUtterance : public objc::NSObject {
    OBJC_CLASS_DECLARE(AVSpeechUtterance)
public:
    static objc::Strong<AVSpeechUtterance> utteranceWithString(std::string text);
    // Sets the text of a fresh utterance; returns this.
    AVSpeechUtterance* initWithString(std::string text);

    const std::string& speechString() const { return text_; }
    float rate() const { return rate_; }
    // Clamped to [minimum, maximum]; not a number gives the default rate.
    void setRate(float rate);
    float pitchMultiplier() const { return pitch_; }
    // Clamped to [0.5, 2]; not a number gives 1.
    void setPitchMultiplier(float pitch);
    float volume() const { return volume_; }
    // Clamped to [0, 1]; not a number gives 1.
    void setVolume(float volume);

private:
    std::string text_;                                // the sentence, UTF-8
    float rate_ = AVSpeechUtteranceDefaultSpeechRate; // 0 (slowest) to 1 (fastest)
    float pitch_ = 1.0f;                              // 1 is the voice's own pitch
    float volume_ = 1.0f;                             // 0 silent, 1 full
};
