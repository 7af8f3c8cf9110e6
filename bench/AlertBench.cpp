// Alerts: the main thread's work from a finger lifting on an alert button to the
// delegate's "alertView:clickedButtonAtIndex:" (goal ≤ 1 ms), over a screen of views, and
// a whole frame with an alert and the keyboard up (goal ≤ 8 ms).
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace objc;
using Clock = std::chrono::steady_clock;

namespace {

class TapClock : public NSObject {
    OBJC_CLASS_DECLARE(TapClock)
public:
    Clock::time_point heard; // when the delegate heard the tap
    long index = -1;         // the index it heard
    void clicked(UIAlertView*, long i) {
        heard = Clock::now();
        index = i;
    }
};
void TapClock::registerMethods(ClassBuilder<TapClock>& b) { b.method<&TapClock::clicked>("alertView:clickedButtonAtIndex:"); }
OBJC_CLASS_DEFINE(TapClock, NSObject)

// A page of 40 labels under the alert, as the app's settings pages have.
Strong<UIWindow> page() {
    auto window = UIWindow::create();
    window->makeKeyAndVisible();
    window->setBackgroundColor(UIColor::colorWithWhite(0.2, 1));
    for (int i = 0; i < 40; ++i) {
        auto l = UIView::create<UILabel>(CGRectMake(10, 20 + i * 13.5, 300, 13));
        l->setTextString("Row " + std::to_string(i));
        window->addSubview(l);
    }
    return window;
}

void BM_AlertButtonTapToDelegate(benchmark::State& state) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    auto window = page();
    auto delegate = make<TapClock>();
    window->renderFrame();
    for (auto _ : state) {
        auto alert = UIAlertView::create("COLOR_ALPHA_MESSAGE", "", delegate, "CANCEL", {"SAVE"});
        alert->show();
        loop->advance(0.3);
        window->renderFrame();
        UIView* save = alert->buttonViews()[1].get();
        CGRect r = save->convertRectToView(save->bounds(), nullptr);
        CGPoint p = CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
        window->touchDown(p, 1);
        auto start = Clock::now();
        window->touchUp(p, 1);
        state.SetIterationTime(std::chrono::duration<double>(delegate->heard - start).count());
        if (delegate->index != 1) state.SkipWithError("wrong button");
        loop->advance(0.3);
    }
    loop->useRealClock();
}
BENCHMARK(BM_AlertButtonTapToDelegate)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same measured from the finger going down, hit-testing and highlighting included.
void BM_AlertButtonTouchDownUpToDelegate(benchmark::State& state) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    auto window = page();
    auto delegate = make<TapClock>();
    for (auto _ : state) {
        auto alert = UIAlertView::create("Parlume", "\u263B", delegate, "OKAY");
        alert->show();
        loop->advance(0.3);
        UIView* ok = alert->buttonViews()[0].get();
        CGRect r = ok->convertRectToView(ok->bounds(), nullptr);
        CGPoint p = CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
        auto start = Clock::now();
        window->sendTouch(p);
        state.SetIterationTime(std::chrono::duration<double>(delegate->heard - start).count());
        if (delegate->index != 0) state.SkipWithError("wrong button");
        loop->advance(0.3);
    }
    loop->useRealClock();
}
BENCHMARK(BM_AlertButtonTouchDownUpToDelegate)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// A frame of the 320 × 568 screen at scale 2 with the alpha dialog up: the page, the dim,
// the box with its text field and the keyboard (goal ≤ 8 ms). The caret's blink and the
// typed text change the frame each time, as they do on screen.
void BM_FrameWithAlertAndKeyboard(benchmark::State& state) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    auto window = page();
    auto delegate = make<TapClock>();
    auto alert = UIAlertView::create("COLOR_ALPHA_MESSAGE", "", delegate, "CANCEL", {"SAVE"});
    alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
    alert->show();
    loop->advance(1);
    window->renderFrame();
    int n = 0;
    for (auto _ : state) {
        window->sendText(n++ % 2 ? "5" : "0");
        window->renderFrame();
    }
    alert->dismissWithClickedButtonIndexAnimated(0, false);
    loop->advance(1);
    loop->useRealClock();
}
BENCHMARK(BM_FrameWithAlertAndKeyboard)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
