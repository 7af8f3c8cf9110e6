// Speech latency: how long speakUtterance keeps its caller, how long from
// speakUtterance to the first synthesised sample on the worker, and how long the
// last sentence of a burst waits with and without the backlog bound.
#include "platform/foundation/Device.h"
#include "platform/speech/AVSpeechSynthesizer.h"
#include "platform/speech/AVSpeechUtterance.h"
#include "platform/speech/Speech.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kSentence = "New Mail notification from: Anna, Lunch?";

struct Device {
    Device() {
        setenv("PARLUME_NO_AUDIO", "1", 1);
        char dir[] = "/tmp/parlume-speech-bench-XXXXXX";
        root = mkdtemp(dir) ? dir : "/tmp";
        device::setRoot(root);
    }
    ~Device() { std::filesystem::remove_all(root); }
    std::string root;
};

// The caller's cost: queueing only; the worker's synthesis is waited for outside the timing.
void BM_SpeakUtteranceReturns(benchmark::State& state) {
    Device d;
    auto synth = objc::make<AVSpeechSynthesizer>();
    speech::waitUntilIdle(10);
    for (auto _ : state) {
        auto u = AVSpeechUtterance::utteranceWithString(kSentence);
        u->setRate(AVSpeechUtteranceMinimumSpeechRate);
        auto t0 = std::chrono::steady_clock::now();
        synth->speakUtterance(u.get());
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        speech::waitUntilIdle(10);
    }
}
BENCHMARK(BM_SpeakUtteranceReturns)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// speakUtterance to the first sample, with the voice already loaded (the
// worker starts with the first synthesiser of the process, or speech::prepare()).
void BM_FirstSampleWarm(benchmark::State& state) {
    const int pauseMs = static_cast<int>(state.range(0));
    std::vector<double> delays;
    Device d;
    auto synth = objc::make<AVSpeechSynthesizer>();
    speech::waitUntilIdle(10);
    std::mutex m;
    std::condition_variable cv;
    double delay = -1;
    speech::setFirstSampleObserver([&](double seconds) {
        std::lock_guard<std::mutex> g(m);
        delay = seconds;
        cv.notify_all();
    });
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> g(m);
            delay = -1;
        }
        auto u = AVSpeechUtterance::utteranceWithString(kSentence);
        u->setRate(AVSpeechUtteranceMinimumSpeechRate);
        synth->speakUtterance(u.get());
        std::unique_lock<std::mutex> g(m);
        cv.wait_for(g, std::chrono::seconds(10), [&] { return delay >= 0; });
        state.SetIterationTime(delay);
        delays.push_back(delay);
        g.unlock();
        speech::waitUntilIdle(10);
        // The next notification comes a while later, to a worker that has gone to sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    speech::setFirstSampleObserver(nullptr);
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) {
        return delays[std::min(delays.size() - 1, static_cast<size_t>(q * static_cast<double>(delays.size())))] * 1000;
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = delays.back() * 1000;
}
BENCHMARK(BM_FirstSampleWarm)
    ->Arg(0)
    ->Arg(20)
    ->ArgName("pause_ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// A burst of 1,000 notifications' sentences at the slowest rate, asked for back to
// back, with the backlog bound of 30 s (range 1, as SpringBoard's extension sets it)
// and without (0). The journal gives every sentence's samples; played one after the
// other in real time, as the audio device does, a sentence starts once all said
// before it have been heard: "worst_start_s" is the latest start, "worst_wait_s" that
// less the first sentence (begun at once: the backlog is what waits behind it), beside
// "goal_s", the bound. "ask_us" is speakUtterance's mean
// time on the caller's thread; "spoken", "skipped" count the journal's lines.
void BM_BacklogBurst(benchmark::State& state) {
    const bool bounded = state.range(0) != 0;
    for (auto _ : state) {
        Device d;
        speech::waitUntilIdle(60);
        if (bounded) speech::setBacklogBound(30, [](size_t n) { return std::to_string(n) + " more notifications"; });
        auto synth = objc::make<AVSpeechSynthesizer>();
        double asking = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= 1000; ++i) {
            auto u = AVSpeechUtterance::utteranceWithString("New Mail notification from: Anna, Lunch number " +
                                                            std::to_string(i) + "?.");
            u->setRate(AVSpeechUtteranceMinimumSpeechRate);
            auto t0 = std::chrono::steady_clock::now();
            synth->speakUtterance(u.get());
            asking += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        speech::waitUntilIdle(7200);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        speech::setBacklogBound(0, nullptr);

        // The samples of each line, read from the journal as it was written.
        std::ifstream journal(device::path(speech::kJournalPath));
        double heard = 0, worstStart = 0, first = -1;
        long spoken = 0, skipped = 0;
        for (std::string line; std::getline(journal, line);) {
            if (line.find("\"skipped\":true") != std::string::npos) {
                ++skipped;
                continue;
            }
            auto number = [&](const char* key) {
                size_t at = line.find(key);
                return at == std::string::npos ? 0.0 : std::strtod(line.c_str() + at + std::strlen(key), nullptr);
            };
            double rate = number("\"sampleRate\":");
            worstStart = std::max(worstStart, heard);
            double seconds = rate > 0 ? number("\"samples\":") / rate : 0;
            if (first < 0) first = seconds;
            heard += seconds;
            ++spoken;
        }
        state.counters["worst_start_s"] = worstStart;
        // The first sentence starts at once; what waits behind it is the backlog.
        state.counters["worst_wait_s"] = worstStart - std::max(0.0, first);
        state.counters["goal_s"] = 30;
        state.counters["spoken"] = static_cast<double>(spoken);
        state.counters["skipped"] = static_cast<double>(skipped);
        state.counters["ask_us"] = asking / 1000 * 1e6;
    }
}
BENCHMARK(BM_BacklogBurst)->Arg(1)->Arg(0)->ArgName("bounded")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// The cold figure needs a fresh process: the voice loads once per process. The
// first sentence is asked for straight after the first synthesiser is made.
int main(int argc, char** argv) {
    {
        Device d;
        std::mutex m;
        std::condition_variable cv;
        double delay = -1;
        speech::setFirstSampleObserver([&](double seconds) {
            std::lock_guard<std::mutex> g(m);
            delay = seconds;
            cv.notify_all();
        });
        auto t0 = std::chrono::steady_clock::now();
        auto synth = objc::make<AVSpeechSynthesizer>();
        auto u = AVSpeechUtterance::utteranceWithString(kSentence);
        synth->speakUtterance(u.get());
        auto returned = std::chrono::steady_clock::now();
        {
            std::unique_lock<std::mutex> g(m);
            cv.wait_for(g, std::chrono::seconds(10), [&] { return delay >= 0; });
        }
        speech::waitUntilIdle(10);
        speech::setFirstSampleObserver(nullptr);
        std::printf(
            "cold start: synthesiser made and speakUtterance returned after %.3f ms; first sample %.3f ms after speakUtterance\n",
            std::chrono::duration<double, std::milli>(returned - t0).count(), delay * 1000.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
