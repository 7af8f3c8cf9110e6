// The app's shell, launched from the built bundle offscreen on the manual clock.
// Goals: the building phase (navigation bar, the six pages' loadingStage, title, menu
// button, respring bar and side menu; the welcome page's feed read from the bundle's
// file, no network) at most 50 ms; a frame at scale 2 while a page slides in with the
// menu still open at most 8 ms.
#include "app/shell/FacebookMenuButton.h"
#include "app/shell/ViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "bench/AppDevice.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace objc;

namespace {

constexpr double kFrame = 1.0 / 60;

void prepare() { prepareAppDevice("parlume-shell-bench"); }

Strong<ViewController> launch() {
    if (!UIApplication::launch(nullptr, NSString::string("AppDelegate"))) return {};
    Strong<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
    return window ? cast<ViewController>(Strong<Object>(window->rootViewController())) : Strong<ViewController>();
}

void tapCenter(UIWindow* window, UIView* view) {
    CGRect f = view->convertRectToView(view->bounds(), nullptr);
    window->sendTouch({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
}

// The building phase alone: the loading screen is up, its fades are not over.
void BM_BuildingPhase(benchmark::State& state) {
    prepare();
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    for (auto _ : state) {
        state.PauseTiming();
        Strong<ViewController> vc = launch();
        if (!vc) {
            state.SkipWithError("the app did not launch");
            break;
        }
        state.ResumeTiming();
        send(vc, sel("loadNavigationBackLayer"));
        state.PauseTiming();
        // The fades' own end builds once more; let it, and everything after it, run out.
        loop->advance(5);
        UIApplication::setSharedApplication(nullptr);
        state.ResumeTiming();
    }
    loop->useRealClock();
}
BENCHMARK(BM_BuildingPhase)->Unit(benchmark::kMillisecond);

// Frames while a chosen page slides in and the menu slides shut: each iteration moves the
// clock a frame on and draws the window; a new row is chosen when a slide is nearly over.
void BM_FrameDuringPageSlideWithMenuOpen(benchmark::State& state) {
    prepare();
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    Strong<ViewController> vc = launch();
    if (!vc) {
        state.SkipWithError("the app did not launch");
        return;
    }
    Strong<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
    loop->advance(4);
    int row = 0, frame = 1000;
    const app::Page pages[] = {app::Page::Banner, app::Page::Notification, app::Page::AlertSound, app::Page::Main};
    for (auto _ : state) {
        if (frame * kFrame > 0.9) {
            state.PauseTiming();
            loop->advance(0.5);
            tapCenter(window.get(), vc->navButton().get());
            loop->advance(1.1);
            tapCenter(window.get(), vc->menuButton(pages[row++ % 4]).get());
            frame = 0;
            state.ResumeTiming();
        }
        loop->advance(kFrame);
        window->renderFrame();
        ++frame;
    }
    state.counters["contentX"] = vc->contentView()->presentationFrame().origin.x;
    UIApplication::setSharedApplication(nullptr);
    loop->useRealClock();
}
BENCHMARK(BM_FrameDuringPageSlideWithMenuOpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
