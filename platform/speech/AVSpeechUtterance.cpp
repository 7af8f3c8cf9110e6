#include "AVSpeechUtterance.h"

#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cmath>

namespace {

float clampOr(float v, float lo, float hi, float fallback) {
    // Tested first because comparisons with NaN are false, so std::clamp would pass it through.
    // Infinities need no such case: they end at lo or hi.
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// Object arguments arrive as Object*, the runtime's calling form.
std::string textOf(objc::Object* o) {
    auto* s = objc::cast<NSString>(o);
    // An argument that is no string gives an utterance with empty text, not a failure.
    return s ? s->str() : std::string();
}

objc::Strong<objc::Object> initWithStringMessage(objc::Object* self, objc::SEL, objc::Object* text) {
    auto* u = static_cast<AVSpeechUtterance*>(self);
    u->initWithString(textOf(text));
    return objc::Strong<objc::Object>(u);
}

objc::Strong<objc::Object> utteranceWithStringMessage(objc::Object*, objc::SEL, objc::Object* text) {
    return AVSpeechUtterance::utteranceWithString(textOf(text));
}

objc::Strong<objc::Object> speechStringMessage(objc::Object* self, objc::SEL) {
    return NSString::string(static_cast<AVSpeechUtterance*>(self)->speechString());
}

} // namespace

objc::Strong<AVSpeechUtterance> AVSpeechUtterance::utteranceWithString(std::string text) {
    auto u = objc::make<AVSpeechUtterance>();
    u->initWithString(std::move(text));
    return u;
}

AVSpeechUtterance* AVSpeechUtterance::initWithString(std::string text) {
    // Replaces the text alone; rate, pitch and volume keep their values.
    text_ = std::move(text);
    return this;
}

void AVSpeechUtterance::setRate(float rate) {
    rate_ =
        clampOr(rate, AVSpeechUtteranceMinimumSpeechRate, AVSpeechUtteranceMaximumSpeechRate, AVSpeechUtteranceDefaultSpeechRate);
}

void AVSpeechUtterance::setPitchMultiplier(float pitch) { pitch_ = clampOr(pitch, 0.5f, 2.0f, 1.0f); }

void AVSpeechUtterance::setVolume(float volume) { volume_ = clampOr(volume, 0.0f, 1.0f, 1.0f); }

void AVSpeechUtterance::registerMethods(objc::ClassBuilder<AVSpeechUtterance>& b) {
    b.function("initWithString:", &initWithStringMessage);
    b.classMethod("speechUtteranceWithString:", &utteranceWithStringMessage);
    b.function("speechString", &speechStringMessage);
    b.method<&AVSpeechUtterance::rate>("rate");
    b.method<&AVSpeechUtterance::setRate>("setRate:");
    b.method<&AVSpeechUtterance::pitchMultiplier>("pitchMultiplier");
    b.method<&AVSpeechUtterance::setPitchMultiplier>("setPitchMultiplier:");
    b.method<&AVSpeechUtterance::volume>("volume");
    b.method<&AVSpeechUtterance::setVolume>("setVolume:");
}

OBJC_CLASS_DEFINE(AVSpeechUtterance, objc::NSObject)
