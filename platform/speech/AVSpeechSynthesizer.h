#pragma once
// Queues utterances for the process's speech worker. Every synthesiser of the
// process shares the one queue, so sentences are spoken in the order asked for.
// A synthesiser and its utterances stay alive until they have been spoken.
#include "AVSpeechUtterance.h"
#include "platform/objc/Runtime.h"

#include <atomic>
#include <functional>
#include <mutex>

enum AVSpeechBoundary : long {
    AVSpeechBoundaryImmediate = 0, // stop within a few milliseconds
    AVSpeechBoundaryWord = 1,      // stop before the next word
};

class AVSpeechSynthesizer : public objc::NSObject {
    OBJC_CLASS_DECLARE(AVSpeechSynthesizer)
public:
    using Callback = std::function<void(AVSpeechUtterance*)>;

    // Also starts the speech worker, which loads the voice in the background.
    AVSpeechSynthesizer();

    // Queues the utterance and returns at once; null is ignored.
    void speakUtterance(AVSpeechUtterance* utterance);
    // True from speakUtterance until the last of this synthesiser's utterances is done.
    bool isSpeaking() const;
    // Drops this synthesiser's queued utterances and stops the one being spoken at
    // the boundary; the stopped one is journaled with what was said. False when
    // nothing of this synthesiser was queued or speaking.
    bool stopSpeakingAtBoundary(AVSpeechBoundary boundary);

    // Called on the main run loop when an utterance has been spoken in full, or
    // was stopped or dropped.
    void setDidFinish(Callback callback);
    void setDidCancel(Callback callback);

    // From the worker: an utterance of this synthesiser is done.
    void utteranceDone(AVSpeechUtterance* utterance, bool cancelled);

private:
    bool stopMessage(long boundary) { return stopSpeakingAtBoundary(static_cast<AVSpeechBoundary>(boundary)); }

    std::atomic<long> pending_{0}; // utterances queued or being spoken
    mutable std::mutex lock_;      // guards the callbacks
    Callback didFinish_;           // after a whole utterance
    Callback didCancel_;           // after a stopped or dropped one
};
