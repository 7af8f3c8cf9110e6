#include "AVSpeechUtterance.h"

#include <algorithm>
#include <cmath>

namespace {

float clampOr(float v, float lo, float hi, float fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

} // namespace

objc::Strong<AVSpeechUtterance> AVSpeechUtterance::utteranceWithString(std::string text) {
    auto u = objc::make<AVSpeechUtterance>();
    u->initWithString(std::move(text));
    return u;
}

AVSpeechUtterance* AVSpeechUtterance::initWithString(std::string text) {
    text_ = std::move(text);
    return this;
}

void AVSpeechUtterance::setRate(float rate) {
    rate_ = clampOr(rate, AVSpeechUtteranceMinimumSpeechRate, AVSpeechUtteranceMaximumSpeechRate,
                    AVSpeechUtteranceDefaultSpeechRate);
}

void AVSpeechUtterance::setPitchMultiplier(float pitch) { pitch_ = clampOr(pitch, 0.5f, 2.0f, 1.0f); }

void AVSpeechUtterance::setVolume(float volume) { volume_ = clampOr(volume, 0.0f, 1.0f, 1.0f); }

void AVSpeechUtterance::registerMethods(objc::ClassBuilder<AVSpeechUtterance>& b) {
    b.method<&AVSpeechUtterance::rate>("rate");
    b.method<&AVSpeechUtterance::setRate>("setRate:");
    b.method<&AVSpeechUtterance::pitchMultiplier>("pitchMultiplier");
    b.method<&AVSpeechUtterance::setPitchMultiplier>("setPitchMultiplier:");
    b.method<&AVSpeechUtterance::volume>("volume");
    b.method<&AVSpeechUtterance::setVolume>("setVolume:");
}

OBJC_CLASS_DEFINE(AVSpeechUtterance, objc::NSObject)
