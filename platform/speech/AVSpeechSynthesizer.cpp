#include "AVSpeechSynthesizer.h"

#include "AVAudioSession.h"
#include "Speech.h"
#include "SpeechWorker.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"

#include <chrono>

AVSpeechSynthesizer::AVSpeechSynthesizer() { speech::detail::SpeechWorker::shared(); }

void AVSpeechSynthesizer::speakUtterance(AVSpeechUtterance* utterance) {
    if (!utterance) return;
    speech::detail::SpeechRequest r;
    r.synthesizer = objc::Strong<AVSpeechSynthesizer>(this);
    r.utterance = objc::Strong<AVSpeechUtterance>(utterance);
    r.text = utterance->speechString();
    r.rate = utterance->rate();
    r.pitch = utterance->pitchMultiplier();
    r.volume = utterance->volume();
    r.session = AVAudioSession::sharedInstance()->state();
    // Resolved now: the sentence belongs to the device that was current when it was asked for.
    r.paths = speech::detail::currentJournalPaths();
    r.wallTime = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    r.asked = std::chrono::steady_clock::now();
    pending_.fetch_add(1, std::memory_order_acq_rel);
    speech::detail::SpeechWorker::shared().enqueue(std::move(r));
}

bool AVSpeechSynthesizer::isSpeaking() const { return pending_.load(std::memory_order_acquire) > 0; }

bool AVSpeechSynthesizer::stopSpeakingAtBoundary(AVSpeechBoundary boundary) {
    return speech::detail::SpeechWorker::shared().stop(this, boundary);
}

void AVSpeechSynthesizer::setDidFinish(Callback callback) {
    std::lock_guard<std::mutex> g(lock_);
    didFinish_ = std::move(callback);
}

void AVSpeechSynthesizer::setDidCancel(Callback callback) {
    std::lock_guard<std::mutex> g(lock_);
    didCancel_ = std::move(callback);
}

void AVSpeechSynthesizer::utteranceDone(AVSpeechUtterance* utterance, bool cancelled) {
    Callback callback;
    {
        std::lock_guard<std::mutex> g(lock_);
        callback = cancelled ? didCancel_ : didFinish_;
    }
    // Lowered before the callback is posted, so a callback that asks isSpeaking() no longer finds
    // its own utterance counted. This happens without a callback too.
    pending_.fetch_sub(1, std::memory_order_acq_rel);
    if (!callback) return;
    // The posted block owns both objects, since it may run after the worker has let go of its
    // request.
    objc::Strong<AVSpeechSynthesizer> self(this);
    objc::Strong<AVSpeechUtterance> u(utterance);
    NSRunLoop::mainRunLoop()->post([self, u, callback] { callback(u.get()); });
}

void AVSpeechSynthesizer::registerMethods(objc::ClassBuilder<AVSpeechSynthesizer>& b) {
    b.method<&AVSpeechSynthesizer::speakUtterance>("speakUtterance:");
    b.method<&AVSpeechSynthesizer::isSpeaking>("isSpeaking");
    b.method<&AVSpeechSynthesizer::stopMessage>("stopSpeakingAtBoundary:");
}

OBJC_CLASS_DEFINE(AVSpeechSynthesizer, objc::NSObject)
