#pragma once
// The one speech thread of a process. It owns espeak-ng (which keeps global
// state and must stay on one thread), the audio device and the journal writes.
#include "AVAudioSession.h"
#include "AVSpeechSynthesizer.h"
#include "AVSpeechUtterance.h"
#include "AudioOutput.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace speech::detail {

// The backlog bound (speech::setBacklogBound), kept apart from the worker so that
// setting it starts no thread and loads no voice in a process that never speaks.
struct BacklogBound {
    double maxSeconds = 0;                      // the most waiting speech; 0 for no bound
    std::function<std::string(size_t)> summary; // the sentence said for skipped ones
};
void setBacklogBound(std::shared_ptr<const BacklogBound> bound);
std::shared_ptr<const BacklogBound> backlogBound();

// Host paths of one device's journal, shared by the sentences asked for on it.
struct JournalPaths {
    std::string journalFile; // host path of the journal
    std::string audioFolder; // host path of the WAV folder
};
// Those of the current device root; made again only when the root changed.
std::shared_ptr<const JournalPaths> currentJournalPaths();

// Everything the worker needs, read on the caller's thread when it was queued.
struct SpeechRequest {
    objc::Strong<AVSpeechSynthesizer> synthesizer; // kept alive until it is done
    objc::Strong<AVSpeechUtterance> utterance;     // likewise
    std::string text;                              // the sentence
    float rate = 0;                                // 0 to 1
    float pitch = 1;                               // multiplier, 0.5 to 2
    float volume = 1;                              // 0 to 1
    AVAudioSession::State session;                 // the session when it was queued
    std::shared_ptr<const JournalPaths> paths;     // where it is journaled
    double wallTime = 0;                           // seconds since 1970 when queued
    std::chrono::steady_clock::time_point asked;   // for the first-sample delay
    double seconds = 0;                            // how long it takes to say, estimated when queued
    bool skipped = false;                          // dropped by the backlog bound: journaled unsaid
    size_t summarises = 0;                         // the bound's own sentence: for this many skipped
};

class SpeechWorker {
public:
    // Starts the thread on first use in a process; never destroyed.
    static SpeechWorker& shared();

    void enqueue(SpeechRequest request);
    // See AVSpeechSynthesizer::stopSpeakingAtBoundary.
    bool stop(AVSpeechSynthesizer* synthesizer, AVSpeechBoundary boundary);
    bool waitUntilIdle(double timeoutSeconds);
    void setFirstSampleObserver(std::function<void(double)> observer);
    // See speech::holdSpeaking.
    void hold(bool held);

    // Used by the espeak callback on the worker thread.
    int onSamples(const short* samples, int count, const void* events);

private:
    SpeechWorker();
    void run();
    void initialiseEngine();
    void speak(SpeechRequest& request);
    void journalSkipped(SpeechRequest& request);
    // With lock_ held, after a sentence was queued over the bound: moves the oldest
    // waiting ones to skipped_ until the rest and the summary fit, and puts the
    // summary at the front of the queue (or adds to the one there).
    void boundBacklog(const BacklogBound& bound);
    static void atExit();

    std::mutex lock_;                                       // guards the fields down to current_
    std::condition_variable wake_;                          // work queued or quitting
    std::condition_variable idle_;                          // the queue ran dry
    std::deque<SpeechRequest> queue_;                       // waiting, in the order asked (a backlog summary first)
    std::deque<SpeechRequest> skipped_;                     // skipped by the backlog bound, older than all waiting
    double waitingSeconds_ = 0;                             // the estimated speech of queue_
    bool busy_ = false;                                     // a request is being spoken
    bool quit_ = false;                                     // the process is exiting
    AVSpeechSynthesizer* current_ = nullptr;                // whose request is being spoken
    std::shared_ptr<std::function<void(double)>> observer_; // first-sample probe
    bool held_ = false;                                     // start no new sentence

    std::atomic<bool> stopNow_{false};    // cut the current request off
    std::atomic<bool> stopAtWord_{false}; // cut it before its next word
    std::thread thread_;
    pid_t pid_ = 0;           // the process the thread runs in
    unsigned generation_ = 0; // the forks counted when it was made

    // Worker-thread state.
    int sampleRate_ = 0; // espeak's rate, 0 before and -1 after a failed start
    AudioOutput audio_;
    std::vector<int16_t> samples_;      // of the request being spoken
    size_t maxSamples_ = 0;             // the most samples one sentence may have
    bool stopped_ = false;              // it was cut short
    bool gotFirstSample_ = false;       // the probe has fired for it
    double firstDelay_ = -1;            // seconds from asking to its first sample
    SpeechRequest* speaking_ = nullptr; // the request being spoken
};

} // namespace speech::detail
