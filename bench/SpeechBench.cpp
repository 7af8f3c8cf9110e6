// Speech latency: how long speakUtterance keeps its caller, and how long from
// speakUtterance to the first synthesised sample on the worker.
#include "platform/foundation/Device.h"
#include "platform/speech/AVSpeechSynthesizer.h"
#include "platform/speech/AVSpeechUtterance.h"
#include "platform/speech/Speech.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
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
    auto at = [&](double q) { return delays[std::min(delays.size() - 1, static_cast<size_t>(q * static_cast<double>(delays.size())))] * 1000; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = delays.back() * 1000;
}
BENCHMARK(BM_FirstSampleWarm)->Arg(0)->Arg(20)->ArgName("pause_ms")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
        std::printf("cold start: synthesiser made and speakUtterance returned after %.3f ms; first sample %.3f ms after speakUtterance\n",
                    std::chrono::duration<double, std::milli>(returned - t0).count(), delay * 1000.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
