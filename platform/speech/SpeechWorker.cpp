#include "SpeechWorker.h"

#include "SpeechJournal.h"
#include "platform/foundation/Device.h"

#include <espeak-ng/speak_lib.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace speech::detail {

namespace {

SpeechWorker* g_worker = nullptr; // set once, before the thread starts

int synthCallback(short* wav, int count, espeak_EVENT* events) { return g_worker ? g_worker->onSamples(wav, count, events) : 0; }

bool hasWords(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

// The worker sleeps until a sentence comes and must then start at once: a short
// time slice tells the scheduler so (it then runs the woken thread ahead of busy
// ones rather than after their slice). Without that scheduler it keeps the default.
void askForShortSlices() {
    struct Attributes {
        uint32_t size;     // of this struct
        uint32_t policy;   // SCHED_OTHER
        uint64_t flags;    // none
        int32_t nice;      // unchanged
        uint32_t priority; // 0 for SCHED_OTHER
        uint64_t runtime;  // the slice asked for, ns
        uint64_t deadline; // unused here
        uint64_t period;   // unused here
    } a{};
    a.size = sizeof a;
    a.policy = SCHED_OTHER;
    a.nice = ::getpriority(PRIO_PROCESS, 0);
    a.runtime = 100'000;
    ::syscall(SYS_sched_setattr, 0, &a, 0);
}

} // namespace

namespace {
// Counts the forks this process came out of, so that a worker can tell it is the
// parent's without asking the kernel for the pid on every sentence.
std::atomic<unsigned> forkGeneration{0};
void countFork() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }
} // namespace

SpeechWorker& SpeechWorker::shared() {
    // A child made by fork() has no worker thread: it starts its own, leaving the
    // parent's (whose locks may have been held at the fork) untouched.
    static std::atomic<SpeechWorker*> current{nullptr};
    static std::mutex& creation = *new std::mutex; // outlives static destruction
    SpeechWorker* w = current.load(std::memory_order_acquire);
    if (w && w->generation_ == forkGeneration.load(std::memory_order_relaxed)) return *w;
    std::lock_guard<std::mutex> g(creation);
    w = current.load(std::memory_order_acquire);
    if (w && w->generation_ == forkGeneration.load(std::memory_order_relaxed)) return *w;
    static bool registered = false;
    if (!registered) ::pthread_atfork(nullptr, nullptr, &countFork);
    w = new SpeechWorker;
    w->pid_ = ::getpid();
    w->generation_ = forkGeneration.load(std::memory_order_relaxed);
    g_worker = w;
    w->thread_ = std::thread([w] { w->run(); });
    current.store(w, std::memory_order_release);
    if (!registered) {
        registered = true; // inherited by forked children, so once per program
        std::atexit(&SpeechWorker::atExit);
    }
    return *w;
}

SpeechWorker::SpeechWorker() = default;

void SpeechWorker::atExit() {
    SpeechWorker* w = g_worker;
    if (!w || w->pid_ != ::getpid() || std::this_thread::get_id() == w->thread_.get_id()) return;
    // What was asked for before exit still reaches the journal.
    w->waitUntilIdle(10.0);
    {
        std::lock_guard<std::mutex> g(w->lock_);
        w->quit_ = true;
        w->stopNow_ = true;
    }
    w->wake_.notify_all();
    if (w->thread_.joinable()) w->thread_.join();
}

namespace {
std::mutex& boundLock() {
    static std::mutex* const m = new std::mutex; // outlives static destruction
    return *m;
}
std::shared_ptr<const BacklogBound>& boundSlot() {
    static auto* const slot = new std::shared_ptr<const BacklogBound>;
    return *slot;
}
} // namespace

void setBacklogBound(std::shared_ptr<const BacklogBound> bound) {
    std::lock_guard<std::mutex> g(boundLock());
    boundSlot() = std::move(bound);
}

std::shared_ptr<const BacklogBound> backlogBound() {
    std::lock_guard<std::mutex> g(boundLock());
    return boundSlot();
}

std::shared_ptr<const JournalPaths> currentJournalPaths() {
    struct Kept {
        std::mutex lock;                           // guards both below
        std::string root;                          // the root they were made for
        std::shared_ptr<const JournalPaths> paths; // its journal's paths
    };
    static Kept* const kept = new Kept(); // outlives static destruction, as the worker
    const std::string& root = device::root();
    std::lock_guard<std::mutex> g(kept->lock);
    if (!kept->paths || kept->root != root) {
        kept->paths = std::make_shared<const JournalPaths>(
            JournalPaths{device::path(speech::kJournalPath), device::path(speech::kAudioFolder)});
        kept->root = root;
    }
    return kept->paths;
}

void SpeechWorker::enqueue(SpeechRequest request) {
    request.seconds = speakingSeconds(request.text, request.rate);
    std::shared_ptr<const BacklogBound> bound = backlogBound();
    {
        std::lock_guard<std::mutex> g(lock_);
        waitingSeconds_ += request.seconds;
        queue_.push_back(std::move(request));
        if (bound && waitingSeconds_ > bound->maxSeconds) boundBacklog(*bound);
    }
    wake_.notify_one();
}

void SpeechWorker::boundBacklog(const BacklogBound& bound) {
    // The queue holds the summary of earlier skips first, if it still waits, then the
    // sentences in the order asked; the skipped ones wait apart, older than all of them.
    const bool hadSummary = !queue_.empty() && queue_.front().summarises > 0;
    const size_t firstSentence = hadSummary ? 1 : 0;
    size_t skipped = hadSummary ? queue_.front().summarises : 0;
    double summarySeconds = hadSummary ? queue_.front().seconds : 0;
    const double before = summarySeconds;
    std::string text;
    const float rate = queue_[firstSentence].rate;
    // The newest is never skipped.
    while (waitingSeconds_ - before + summarySeconds > bound.maxSeconds && queue_.size() > firstSentence + 1) {
        auto oldest = queue_.begin() + static_cast<long>(firstSentence);
        waitingSeconds_ -= oldest->seconds;
        oldest->skipped = true;
        skipped_.push_back(std::move(*oldest));
        queue_.erase(oldest);
        ++skipped;
        text = bound.summary ? bound.summary(skipped) : std::string();
        summarySeconds = speakingSeconds(text, rate);
    }
    if (skipped == (hadSummary ? queue_.front().summarises : 0)) return;
    if (!hadSummary) {
        // Said like the sentences it stands for, on their device.
        const SpeechRequest& like = skipped_.back();
        SpeechRequest summary;
        summary.rate = like.rate;
        summary.pitch = like.pitch;
        summary.volume = like.volume;
        summary.session = like.session;
        summary.paths = like.paths;
        queue_.push_front(std::move(summary));
    }
    SpeechRequest& summary = queue_.front();
    summary.summarises = skipped;
    summary.text = std::move(text);
    summary.seconds = summarySeconds;
    summary.wallTime = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    summary.asked = std::chrono::steady_clock::now();
    waitingSeconds_ += summarySeconds - before;
}

void SpeechWorker::hold(bool held) {
    {
        std::lock_guard<std::mutex> g(lock_);
        held_ = held;
    }
    wake_.notify_all();
}

bool SpeechWorker::stop(AVSpeechSynthesizer* synthesizer, AVSpeechBoundary boundary) {
    if (!synthesizer) return false;
    std::vector<SpeechRequest> dropped;
    bool speakingNow = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->synthesizer.get() == synthesizer) {
                waitingSeconds_ -= it->seconds;
                dropped.push_back(std::move(*it));
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        if (busy_ && current_ == synthesizer) {
            speakingNow = true;
            if (boundary == AVSpeechBoundaryWord) stopAtWord_ = true;
            else stopNow_ = true;
        }
        if (queue_.empty()) waitingSeconds_ = 0; // no rounding left behind
        if (queue_.empty() && skipped_.empty() && !busy_) idle_.notify_all();
    }
    for (auto& r : dropped) r.synthesizer->utteranceDone(r.utterance.get(), true);
    return speakingNow || !dropped.empty();
}

bool SpeechWorker::waitUntilIdle(double timeoutSeconds) {
    std::unique_lock<std::mutex> g(lock_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    return idle_.wait_until(g, deadline, [this] { return queue_.empty() && skipped_.empty() && !busy_; });
}

void SpeechWorker::setFirstSampleObserver(std::function<void(double)> observer) {
    auto p = observer ? std::make_shared<std::function<void(double)>>(std::move(observer)) : nullptr;
    std::lock_guard<std::mutex> g(lock_);
    observer_ = std::move(p);
}

void SpeechWorker::initialiseEngine() {
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 20, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        std::fprintf(stderr, "speech: espeak-ng could not start; sentences are journaled silent\n");
        sampleRate_ = -1;
        return;
    }
    espeak_SetSynthCallback(&synthCallback);
    if (espeak_SetVoiceByName("en") != EE_OK)
        std::fprintf(stderr, "speech: the English voice is missing; using espeak-ng's default\n");
    sampleRate_ = rate;
    // A short phrase loads the dictionaries and phoneme tables now rather than
    // during the first sentence.
    static const char warmUp[] = "ready";
    espeak_SetParameter(espeakVOLUME, 0, 0);
    stopNow_ = false;
    espeak_Synth(warmUp, sizeof warmUp, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
}

void SpeechWorker::run() {
    askForShortSlices();
    initialiseEngine();
    for (;;) {
        SpeechRequest request;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return quit_ || ((!queue_.empty() || !skipped_.empty()) && !held_); });
            if (!skipped_.empty()) {
                // Older than everything queued: journaled first, in order.
                request = std::move(skipped_.front());
                skipped_.pop_front();
            } else if (!queue_.empty()) {
                request = std::move(queue_.front());
                queue_.pop_front();
                waitingSeconds_ = queue_.empty() ? 0 : waitingSeconds_ - request.seconds;
            } else {
                break; // quitting with nothing left
            }
            busy_ = true;
            current_ = request.synthesizer.get();
            stopNow_ = quit_; // exiting with sentences left: journal them without waiting
            stopAtWord_ = false;
        }
        if (request.skipped) {
            journalSkipped(request);
            stopped_ = true;
        } else {
            speak(request);
        }
        if (request.synthesizer) request.synthesizer->utteranceDone(request.utterance.get(), stopped_);
        request = SpeechRequest{}; // let go of synthesiser and utterance before going idle
        {
            std::lock_guard<std::mutex> g(lock_);
            busy_ = false;
            current_ = nullptr;
            if (queue_.empty() && skipped_.empty()) idle_.notify_all();
        }
        // Once a burst has drained, its freed memory goes back to the system.
        bool drained;
        {
            std::lock_guard<std::mutex> g(lock_);
            drained = queue_.empty() && skipped_.empty();
        }
        if (drained) malloc_trim(0);
    }
    if (sampleRate_ > 0) espeak_Terminate();
    audio_.close();
}

int SpeechWorker::onSamples(const short* wav, int count, const void* rawEvents) {
    if (!speaking_) return 0; // the warm-up phrase
    if (stopNow_) {
        stopped_ = true;
        return 1;
    }
    size_t keep = wav && count > 0 ? static_cast<size_t>(count) : 0;
    bool stopHere = false;
    if (stopAtWord_) {
        // Keep the samples before the first word that starts in this buffer.
        for (auto* e = static_cast<const espeak_EVENT*>(rawEvents); e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
            if (e->type != espeakEVENT_WORD) continue;
            double at = static_cast<double>(e->audio_position) * sampleRate_ / 1000.0 - static_cast<double>(samples_.size());
            keep = std::min(keep, static_cast<size_t>(std::clamp(at, 0.0, static_cast<double>(keep))));
            stopHere = true;
            break;
        }
    }
    // One sentence's audio stays within its bound; the rest is not made.
    size_t room = maxSamples_ > samples_.size() ? maxSamples_ - samples_.size() : 0;
    if (keep > room) {
        keep = room;
        stopHere = true;
    }
    if (keep > 0) {
        if (!gotFirstSample_) {
            gotFirstSample_ = true;
            double delay = std::chrono::duration<double>(std::chrono::steady_clock::now() - speaking_->asked).count();
            firstDelay_ = delay;
            std::shared_ptr<std::function<void(double)>> observer;
            {
                std::lock_guard<std::mutex> g(lock_);
                observer = observer_;
            }
            if (observer) (*observer)(delay);
        }
        samples_.insert(samples_.end(), wav, wav + keep);
        audio_.play(wav, keep);
    }
    if (stopHere) {
        stopped_ = true;
        return 1;
    }
    return 0;
}

void SpeechWorker::journalSkipped(SpeechRequest& r) {
    SpokenEntry e;
    e.text = limitSentence(r.text, maxSpokenCharacters());
    e.rate = r.rate;
    e.category = r.session.category;
    e.options = r.session.options;
    e.active = r.session.active;
    e.time = r.wallTime;
    e.skipped = true;
    if (!r.paths || !appendLine(r.paths->journalFile, journalLine(e, sampleRate_ > 0 ? sampleRate_ : 22050, 0)))
        std::fprintf(stderr, "speech: could not append to %s\n", r.paths ? r.paths->journalFile.c_str() : "the journal");
}

void SpeechWorker::speak(SpeechRequest& r) {
    samples_.clear();
    stopped_ = false;
    gotFirstSample_ = false;
    firstDelay_ = -1;
    speaking_ = &r;

    r.text = limitSentence(r.text, maxSpokenCharacters());
    if (sampleRate_ > 0 && hasWords(r.text)) {
        maxSamples_ = static_cast<size_t>(maxSpokenSeconds() * sampleRate_);
        audio_.open(sampleRate_);
        espeak_SetParameter(espeakRATE, wordsPerMinute(r.rate), 0);
        espeak_SetParameter(espeakPITCH, static_cast<int>(std::lround(std::clamp(50.0f * r.pitch, 0.0f, 100.0f))), 0);
        espeak_SetParameter(espeakVOLUME, static_cast<int>(std::lround(std::clamp(100.0f * r.volume, 0.0f, 200.0f))), 0);
        espeak_Synth(r.text.c_str(), r.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        // Plays out what was kept (up to the word boundary when cut there); an
        // immediate stop, before or during playback, drops the rest.
        audio_.drain(stopNow_);
        if (stopNow_) {
            stopped_ = true;
            audio_.clear();
        }
    }
    speaking_ = nullptr;

    const int rate = sampleRate_ > 0 ? sampleRate_ : 22050;
    SpokenEntry e;
    e.text = r.text;
    e.rate = r.rate;
    e.category = r.session.category;
    e.options = r.session.options;
    e.active = r.session.active;
    e.time = r.wallTime;
    e.firstSampleDelay = firstDelay_;
    e.stopped = stopped_;
    if (!r.paths) {
        std::fprintf(stderr, "speech: a sentence without a journal was not recorded\n");
        std::vector<int16_t>().swap(samples_);
        return;
    }
    std::string name = writeNumberedWav(r.paths->audioFolder, samples_, rate);
    if (!name.empty()) e.wavPath = std::string(kAudioFolder) + "/" + name;
    if (!appendLine(r.paths->journalFile, journalLine(e, rate, samples_.size())))
        std::fprintf(stderr, "speech: could not append to %s\n", r.paths->journalFile.c_str());
    pruneWavs(r.paths->audioFolder, maxJournalWavFiles(), maxJournalWavBytes());
    // A long sentence's buffer is not kept for the next one.
    std::vector<int16_t>().swap(samples_);
}

} // namespace speech::detail
