// Device figures, measured on a real device in a temporary root through devicectl:
// boot to ready, respring to ready (with an extension loaded), bulletin to the first
// frame with its banner, frame rendering while a banner moves, and a burst of 1,000
// bulletins with the memory before, after and once they are cleared; bursts of 1,000
// and 10,000 with and without the extension, a post while Notification Centre is open
// over 10,000, Notification Centre's scroll frames over 1,000 rows (extension and styles
// on), how soon the first sentence after a boot starts to sound, memory after a spoken
// burst of 10,000, and a post's reply with speech on beside off.
// Figures of single runs on a shared machine are noisy: the bursts run five times
// each (compare the medians), and their ratio is also measured pairwise on one device.
#include "bench/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Device : benchdevice::TemporaryDevice {
    void installExtension() const {
        std::string dir = root + "/Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(dir);
        fs::copy_file(std::string(PARLUME_BUILD_DIR) + "/testlibs/SBProbe.dylib", dir + "/SBProbe.dylib");
        fs::copy_file(std::string(PARLUME_SOURCE_DIR) + "/platform/springboard/tests/SBProbe.plist", dir + "/SBProbe.plist");
    }
};

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Boot of a device that exists already, to the moment SpringBoard answers.
void BM_BootToReady(benchmark::State& state) {
    Device d;
    d.run({"boot", "--no-extension"});
    d.run({"shutdown"});
    for (auto _ : state) {
        auto t = Clock::now();
        if (d.run({"boot", "--no-extension"}) != 0) {
            state.SkipWithError("boot failed");
            break;
        }
        state.SetIterationTime(seconds(t));
        state.PauseTiming();
        d.run({"shutdown"});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BootToReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The first boot of a new device: folders, sample apps and icons, then SpringBoard.
void BM_FirstBootToReady(benchmark::State& state) {
    for (auto _ : state) {
        Device d;
        auto t = Clock::now();
        if (d.run({"boot", "--no-extension"}) != 0) {
            state.SkipWithError("boot failed");
            break;
        }
        state.SetIterationTime(seconds(t));
    }
}
BENCHMARK(BM_FirstBootToReady)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// killall SpringBoard, the supervisor starts a new one, it loads the extension and answers.
void BM_RespringToReady(benchmark::State& state) {
    Device d;
    d.installExtension();
    d.run({"boot", "--no-extension"});
    for (auto _ : state) {
        auto t = Clock::now();
        if (d.run({"respring"}) != 0) {
            state.SkipWithError("respring failed");
            break;
        }
        state.SetIterationTime(seconds(t));
    }
    std::string s = d.request("status");
    if (s.find("extensions=SBProbe.dylib") == std::string::npos) state.SkipWithError("extension not loaded");
}
BENCHMARK(BM_RespringToReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A bulletin posted on the socket to the first drawn frame that shows its banner
// (SpringBoard measures it between the request's arrival and the end of that frame),
// and the drawing time of one frame while the banner slides.
void BM_BannerFirstFrameAndFrameRate(benchmark::State& state) {
    Device d;
    d.run({"boot", "--no-extension"});
    double latencySum = 0, renderSum = 0, slideFrames = 0;
    int n = 0;
    for (auto _ : state) {
        double framesBefore = d.statusValue("frames");
        auto t = Clock::now();
        d.request(sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
        while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(seconds(t));
        latencySum += d.statusValue("bannerLatencyMs");
        renderSum += d.statusValue("renderMs");
        slideFrames += d.statusValue("frames") - framesBefore;
        ++n;
        d.request("dismiss");
        while (d.statusValue("idle") != 1 || d.statusValue("banner") != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    state.counters["latency_ms"] = latencySum / n;
    state.counters["frame_ms"] = renderSum / n;
    state.counters["max_fps"] = 1000.0 / (renderSum / n);
    state.counters["slide_in_frames"] = slideFrames / n; // over a 0.35 s slide: 21 at 60 fps
}
BENCHMARK(BM_BannerFirstFrameAndFrameRate)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// 1,000 bulletins in a burst: all listed, and memory back after clear.
void BM_BurstOfThousand(benchmark::State& state) {
    Device d;
    d.run({"boot", "--no-extension"});
    d.request("lock");
    // One bulletin first, so that the first-use costs are in the baseline.
    d.request(sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Warm"), std::string("up")}));
    d.request("clear");
    double listed = 0, before = 0, peak = 0, after = 0;
    for (auto _ : state) {
        before = d.statusValue("rssKB");
        for (int i = 0; i < 1000; ++i) {
            std::string app = i % 3 == 0 ? "com.example.mail" : i % 3 == 1 ? "com.example.messages" : "org.unknown.app";
            d.request(sbcontrol::formatLine("post", {app, "Sender " + std::to_string(i), "Message number " + std::to_string(i)}));
        }
        listed = d.statusValue("bulletins");
        d.request("scroll 30000");
        while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        peak = d.statusValue("rssKB");
        d.request("clear");
        after = d.statusValue("rssKB");
    }
    state.counters["listed"] = listed;
    state.counters["rss_before_kB"] = before;
    state.counters["rss_full_kB"] = peak;
    state.counters["rss_cleared_kB"] = after;
    state.counters["cleared_vs_before_pct"] = (after - before) * 100.0 / before;
}
BENCHMARK(BM_BurstOfThousand)->Iterations(1)->Unit(benchmark::kMillisecond);

// A burst of N bulletins onto the locked screen, with the extension loaded or not:
// from the first post to the list being idle again. Goal: 10,000 within 12 times 1,000.
void BM_Burst(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool extension = state.range(1) != 0;
    Device d;
    if (extension ? d.run({"boot"}) != 0 : d.run({"boot", "--no-extension"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    d.request("lock");
    d.request(sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Warm"), std::string("up")}));
    d.request("clear");
    double listed = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (int i = 0; i < n; ++i) {
            std::string app = i % 3 == 0 ? "com.example.mail" : i % 3 == 1 ? "com.example.messages" : "org.unknown.app";
            d.request(sbcontrol::formatLine("post", {app, "Sender " + std::to_string(i), "Message number " + std::to_string(i)}));
        }
        while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(seconds(t));
        listed = d.statusValue("bulletins");
        d.request("clear");
    }
    state.counters["listed"] = listed;
}
BENCHMARK(BM_Burst)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->ArgNames({"bulletins", "extension"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// The same goal measured so that the machine's load falls on both sizes alike: on one
// device, bursts of 1,000 and 10,000 take turns (cleared in between), and the ratio is
// that of their medians; its spread is the lowest and highest ratio of neighbouring pairs.
void BM_BurstRatio(benchmark::State& state) {
    const bool extension = state.range(0) != 0;
    constexpr int kPairs = 5;
    Device d;
    if (extension ? d.run({"boot"}) != 0 : d.run({"boot", "--no-extension"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    d.request("lock");
    auto burst = [&](int n) {
        auto t = Clock::now();
        for (int i = 0; i < n; ++i) {
            std::string app = i % 3 == 0 ? "com.example.mail" : i % 3 == 1 ? "com.example.messages" : "org.unknown.app";
            d.request(sbcontrol::formatLine("post", {app, "Sender " + std::to_string(i), "Message number " + std::to_string(i)}));
        }
        while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double s = seconds(t);
        d.request("clear");
        return s;
    };
    burst(1000); // first-use costs out of the figures
    std::vector<double> small, large, ratios;
    for (auto _ : state) {
        for (int k = 0; k < kPairs; ++k) {
            small.push_back(burst(1000));
            large.push_back(burst(10000));
            ratios.push_back(large.back() / small.back());
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    const double m1 = median(small), m10 = median(large);
    state.SetIterationTime(m10);
    state.counters["ms_1000"] = m1 * 1000;
    state.counters["ms_10000"] = m10 * 1000;
    state.counters["ratio"] = m10 / m1;
    state.counters["pair_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["pair_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_BurstRatio)->Arg(0)->Arg(1)->ArgName("extension")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Fills the locked device with n bulletins of three apps and opens Notification Centre.
void fillAndOpenNotificationCenter(const Device& d, int n) {
    d.request("lock");
    for (int i = 0; i < n; ++i) {
        std::string app = i % 3 == 0 ? "com.example.mail" : i % 3 == 1 ? "com.example.messages" : "org.unknown.app";
        d.request(sbcontrol::formatLine("post", {app, "Sender " + std::to_string(i), "Message number " + std::to_string(i)}));
    }
    d.request("nc open");
    while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// One post answered while Notification Centre is open over 10,000 bulletins (the apps
// take turns, so each post moves its section to the top). Goal: 2 ms or less.
void BM_PostWithNotificationCenterOpen(benchmark::State& state) {
    Device d;
    if (d.run({"boot", "--no-extension"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    fillAndOpenNotificationCenter(d, static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        std::string app = i % 3 == 0 ? "com.example.mail" : i % 3 == 1 ? "com.example.messages" : "org.unknown.app";
        auto t = Clock::now();
        d.request(sbcontrol::formatLine("post", {app, "Later " + std::to_string(i), "Message"}));
        state.SetIterationTime(seconds(t));
        ++i;
    }
}
BENCHMARK(BM_PostWithNotificationCenterOpen)->Arg(10000)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Notification Centre's frames while its rows scroll, over 1,000 bulletins, with the
// extension loaded and its headers in their app's colour with a glow: the drawing time of
// a frame as SpringBoard measures it, smoothed (frame_ms) and the worst single frame of
// the run (worst_ms). Goals: 4 ms or less, and 8 ms at the worst.
void BM_NotificationCenterScrollFrame(benchmark::State& state) {
    Device d;
    if (d.run({"boot"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    std::string prefs = d.root + "/var/mobile/Library/Preferences/Parlume/";
    fs::create_directories(prefs);
    std::ofstream(prefs + "NotificationAutoColor.txt") << "Auto Colour";
    std::ofstream(prefs + "NotificationGlow.txt") << "Glow";
    fillAndOpenNotificationCenter(d, static_cast<int>(state.range(0)));
    double frameMs = 0, worstMs = 0;
    std::vector<double> each;
    for (auto _ : state) {
        // Thirty steps, each drawn before the next: the recent frame time is then theirs.
        for (int k = 0; k < 30; ++k) {
            double frames = d.statusValue("frames");
            d.request(k % 2 ? "scroll 40" : "scroll -30");
            for (int w = 0; w < 2000 && d.statusValue("frames") == frames; ++w)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            double last = d.statusValue("lastFrameMs");
            each.push_back(last);
            worstMs = std::max(worstMs, last);
        }
        frameMs = d.statusValue("renderMs");
        state.SetIterationTime(frameMs / 1000);
    }
    std::sort(each.begin(), each.end());
    state.counters["frame_ms"] = frameMs;
    state.counters["median_ms"] = each.empty() ? 0 : each[each.size() / 2];
    state.counters["worst_ms"] = worstMs;
    state.counters["goal_ms"] = 4;
    state.counters["goal_worst_ms"] = 8;
}
BENCHMARK(BM_NotificationCenterScrollFrame)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first sentence after a boot with speech on, and the next ones: the delay from
// asking to the first sample, as the journal has it. Goals: 5 ms, then 1 ms.
double journalDelay(const std::string& root, size_t index) {
    std::ifstream in(root + "/var/log/speech.jsonl");
    std::string line;
    for (size_t i = 0; std::getline(in, line); ++i) {
        if (i != index) continue;
        size_t p = line.find("\"firstSampleDelay\":");
        return p == std::string::npos ? -1 : std::atof(line.c_str() + p + 19);
    }
    return -1;
}

void BM_FirstSentenceAfterBoot(benchmark::State& state) {
    constexpr int kLater = 20; // sentences after the first in each boot, for their spread
    std::vector<double> firsts, later;
    for (auto _ : state) {
        Device d;
        fs::create_directories(d.root + "/var/mobile/Library/Preferences/Parlume");
        std::ofstream(d.root + "/var/mobile/Library/Preferences/Parlume/SpeechToggle.txt") << "on";
        if (d.run({"boot"}) != 0) {
            state.SkipWithError("boot failed");
            return;
        }
        d.request("lock");
        for (int i = 0; i <= kLater; ++i) {
            d.request(
                sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
            double delay = -1;
            for (int w = 0; w < 3000 && (delay = journalDelay(d.root, static_cast<size_t>(i))) < 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            (i == 0 ? firsts : later).push_back(delay * 1000);
        }
        state.SetIterationTime(firsts.back() / 1000);
    }
    auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    state.counters["first_ms"] = at(firsts, 0.5);
    state.counters["first_max_ms"] = at(firsts, 1);
    state.counters["later_ms"] = at(later, 0.5);
    state.counters["later_p90_ms"] = at(later, 0.9);
    state.counters["later_max_ms"] = at(later, 1);
}
BENCHMARK(BM_FirstSentenceAfterBoot)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Later sentences while SpringBoard shares two processors with a thread that never
// sleeps (as on a loaded phone): the worker must still start at once when asked.
void BM_LaterSentencesBesideABusyThread(benchmark::State& state) {
    constexpr int kSentences = 40;
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0) {
        state.SkipWithError("no affinity");
        return;
    }
    int cpus[2] = {-1, -1};
    for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; ++c)
        if (CPU_ISSET(c, &all)) cpus[found++] = c;
    if (cpus[1] < 0) {
        state.SkipWithError("needs two processors");
        return;
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(cpus[0], &two);
    CPU_SET(cpus[1], &two);
    Device d;
    fs::create_directories(d.root + "/var/mobile/Library/Preferences/Parlume");
    std::ofstream(d.root + "/var/mobile/Library/Preferences/Parlume/SpeechToggle.txt") << "on";
    // The device's processes inherit this thread's processors.
    sched_setaffinity(0, sizeof two, &two);
    int booted = d.run({"boot"});
    sched_setaffinity(0, sizeof all, &all);
    if (booted != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    d.request("lock");
    d.request(sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
    for (int w = 0; w < 3000 && journalDelay(d.root, 0) < 0; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpus[0], &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) {}
    });
    std::vector<double> later;
    for (auto _ : state) {
        for (int i = 1; i <= kSentences; ++i) {
            d.request(
                sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
            double delay = -1;
            for (int w = 0; w < 3000 && (delay = journalDelay(d.root, static_cast<size_t>(i))) < 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            later.push_back(delay * 1000);
        }
    }
    stop = true;
    busy.join();
    std::sort(later.begin(), later.end());
    auto at = [&](double q) {
        return later[std::min(later.size() - 1, static_cast<size_t>(q * static_cast<double>(later.size())))];
    };
    state.SetIterationTime(at(0.5) / 1000);
    state.counters["later_ms"] = at(0.5);
    state.counters["later_p90_ms"] = at(0.9);
    state.counters["later_max_ms"] = later.back();
    state.counters["over_1ms"] = static_cast<double>(std::count_if(later.begin(), later.end(), [](double v) { return v > 1; }));
}
BENCHMARK(BM_LaterSentencesBesideABusyThread)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

size_t journalLines(const std::string& root) {
    std::ifstream in(root + "/var/log/speech.jsonl");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// A burst of N posts with speech on, timed until the journal holds every sentence, and
// SpringBoard's memory before the burst and once it has drained. Goal: within 10 % of
// where it started. A few sentences first, so that the speech engine is in the baseline.
void BM_SpeechBurstMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Device d;
    fs::create_directories(d.root + "/var/mobile/Library/Preferences/Parlume");
    std::ofstream(d.root + "/var/mobile/Library/Preferences/Parlume/SpeechToggle.txt") << "on";
    if (d.run({"boot"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    d.request("lock");
    auto post = [&](int i) { // apps that are spoken: every post is one sentence
        std::string app = i % 2 == 0 ? "com.example.mail" : "com.example.messages";
        d.request(sbcontrol::formatLine("post", {app, "Sender " + std::to_string(i), "Message number " + std::to_string(i)}));
    };
    auto drain = [&](size_t lines, double limit) {
        auto t = Clock::now();
        while (journalLines(d.root) < lines && seconds(t) < limit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (d.statusValue("idle") != 1 && seconds(t) < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return journalLines(d.root) >= lines;
    };
    constexpr int kWarm = 20;
    for (int i = 0; i < kWarm; ++i) post(-1 - i);
    if (!drain(kWarm, 30)) {
        state.SkipWithError("warm-up sentences not spoken");
        return;
    }
    d.request("clear");
    double before = 0, peak = 0, after = 0;
    bool drained = false;
    for (auto _ : state) {
        before = d.statusValue("rssKB");
        auto t = Clock::now();
        for (int i = 0; i < n; ++i) post(i);
        peak = d.statusValue("rssKB");
        drained = drain(static_cast<size_t>(kWarm + n), 180);
        state.SetIterationTime(seconds(t));
        d.request("clear");
        after = d.statusValue("rssKB");
    }
    if (!drained) state.SkipWithError("the burst did not drain within 180 s");
    state.counters["spoken"] = static_cast<double>(journalLines(d.root) - kWarm);
    state.counters["rss_before_kB"] = before;
    state.counters["rss_posted_kB"] = peak;
    state.counters["rss_drained_kB"] = after;
    state.counters["drained_vs_before_pct"] = (after - before) * 100.0 / before;
}
BENCHMARK(BM_SpeechBurstMemory)->Arg(10000)->ArgName("posts")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A post's reply with speech on beside speech off, on one device: bursts of 100 posts
// take turns with the speech switch's file there and gone, ten of each, so that the
// machine's load falls on both. Every post is of an app that is spoken. Goal: speech
// on does not slow the reply ("on_over_off" of the medians at most goal_on_over_off).
void BM_PostReplySpeechOnAndOff(benchmark::State& state) {
    Device d;
    const std::string toggle = d.root + "/var/mobile/Library/Preferences/Parlume/SpeechToggle.txt";
    fs::create_directories(fs::path(toggle).parent_path());
    if (d.run({"boot"}) != 0) {
        state.SkipWithError("boot failed");
        return;
    }
    d.request("lock");
    std::vector<double> on, off;
    int n = 0;
    auto burst = [&](bool speech, std::vector<double>* into) {
        if (speech) std::ofstream(toggle) << "Rip";
        else fs::remove(toggle);
        for (int i = 0; i < 100; ++i, ++n) {
            auto t = Clock::now();
            d.request(sbcontrol::formatLine(
                "post", {std::string("com.example.mail"), "Sender " + std::to_string(n), "Message number " + std::to_string(n)}));
            if (into) into->push_back(seconds(t) * 1e3);
        }
        while (d.statusValue("idle") != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        d.request("clear");
    };
    burst(true, nullptr); // first-use costs out of the figures
    for (auto _ : state) {
        auto t = Clock::now();
        for (int k = 0; k < 10; ++k) {
            burst(false, &off);
            burst(true, &on);
        }
        state.SetIterationTime(seconds(t));
    }
    auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
    };
    state.counters["off_median_ms"] = at(off, 0.5);
    state.counters["on_median_ms"] = at(on, 0.5);
    state.counters["off_p90_ms"] = at(off, 0.9);
    state.counters["on_p90_ms"] = at(on, 0.9);
    state.counters["on_over_off"] = at(off, 0.5) > 0 ? at(on, 0.5) / at(off, 0.5) : 0;
    state.counters["goal_on_over_off"] = 1.05;
    state.counters["journal_lines"] = static_cast<double>(journalLines(d.root));
}
BENCHMARK(BM_PostReplySpeechOnAndOff)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
