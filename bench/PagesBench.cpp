// The alert sound page's "Speak Test": from the finger lifting off the button to the
// first audio sample of the sentence, once the synthesiser has started (its voice loaded
// by an earlier tap). The page sits in a window of its own with the app's bundle.
#include "bench/TemporaryRoot.h"
#include "app/pages/alertSoundView.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/speech/Speech.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

struct Page : benchdevice::TemporaryRoot {
    Page() : TemporaryRoot("parlume-pages-bench") {
        setenv("PARLUME_NO_AUDIO", "1", 1);
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("LANGUAGE", "en", 1);
        NSBundle::setMainBundlePath(std::string(PARLUME_BUILD_DIR) + "/Parlume.app");
        NSRunLoop::mainRunLoop()->useManualClock(0);
        window = UIWindow::create();
        window->makeKeyAndVisible();
        page = makeView<alertSoundView>(CGRectMake(0, 70, 320, 498));
        window->addSubview(page.get());
        objc::send(page, objc::sel("loadingStage"));
        window->layoutIfNeeded();
        UIButton* button = page->speechTestButton();
        CGRect f = button->convertRectToView(button->bounds(), nullptr);
        buttonCenter = CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
    }
    ~Page() {
        speech::waitUntilIdle(30);
        page = nullptr;
        window = nullptr;
        NSRunLoop::mainRunLoop()->useRealClock();
    }
    objc::Strong<UIWindow> window;
    objc::Strong<alertSoundView> page;
    CGPoint buttonCenter{};
};

void BM_SpeakTestTapToFirstSample(benchmark::State& state) {
    Page p;
    std::mutex m;
    std::condition_variable cv;
    bool sampled = false;
    Clock::time_point firstSample;
    speech::setFirstSampleObserver([&](double) {
        std::lock_guard<std::mutex> g(m);
        firstSample = Clock::now();
        sampled = true;
        cv.notify_all();
    });
    // The first tap starts the synthesiser and loads its voice.
    p.window->sendTouch(p.buttonCenter);
    speech::waitUntilIdle(30);
    double journalDelays = 0;
    size_t spokenBefore = speech::readJournal().size();
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> g(m);
            sampled = false;
        }
        Clock::time_point tap = Clock::now();
        p.window->sendTouch(p.buttonCenter);
        std::unique_lock<std::mutex> g(m);
        cv.wait_for(g, std::chrono::seconds(10), [&] { return sampled; });
        state.SetIterationTime(std::chrono::duration<double>(firstSample - tap).count());
        g.unlock();
        speech::waitUntilIdle(30);
    }
    speech::setFirstSampleObserver(nullptr);
    // The journal's own figure: speakUtterance to the first sample, per sentence.
    std::vector<speech::SpokenEntry> entries = speech::readJournal();
    for (size_t i = spokenBefore; i < entries.size(); ++i) journalDelays += entries[i].firstSampleDelay;
    size_t measured = entries.size() - spokenBefore;
    state.counters["journalFirstSampleDelayMs"] = measured ? journalDelays / static_cast<double>(measured) * 1000 : -1;
}
BENCHMARK(BM_SpeakTestTapToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
