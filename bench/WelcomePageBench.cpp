// The welcome page, offscreen on the manual clock, with the build's bundle installed on a
// device in a temporary root.
// Figures: the page's loadingStage with the bundled feed (read from its file, parsed,
// the panel and table built, first layout); and the app's building phase while the feed
// server accepts the connection and never answers: it lasts the build's download timeout
// (PARLUME_DOWNLOAD_TIMEOUT_S), after which the page shows the one offline row.
#include "app/shell/ViewController.h"
#include "app/shell/mainView.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Download.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "bench/AppDevice.h"
#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace objc;
using testsupport::LoopbackServer;

namespace {

void prepare() { prepareAppDevice("parlume-welcome-bench"); }

// The feed address the app's welcome page gets (empty: the build's).
std::string& feedURL() {
    static std::string url;
    return url;
}
IMP& previousInit() {
    static IMP imp;
    return imp;
}
Strong<Object> initWithFeed(Object* self, SEL sel, CGRect frame) {
    Strong<Object> page = callImp<Strong<Object>>(previousInit(), self, sel, frame);
    if (auto* welcome = cast<mainView>(page.get()); welcome && !feedURL().empty()) welcome->setFeedURL(feedURL());
    return page;
}

void BM_WelcomePageLoadingStageWithBundledFeed(benchmark::State& state) {
    prepare();
    Strong<UIWindow> window = UIWindow::create();
    long rows = 0;
    for (auto _ : state) {
        auto page = makeView<mainView>(CGRectMake(0, 0, 320, 568));
        send(page, sel("loadingStage"));
        window->addSubview(page.get());
        window->layoutIfNeeded();
        rows = page->tableView()->numberOfRowsInSection(0);
        state.PauseTiming();
        page->removeFromSuperview();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_WelcomePageLoadingStageWithBundledFeed)->Unit(benchmark::kMillisecond);

// A feed at its size limit made to cost: ten rows, the first with a 100,000-character title
// (one word) and a 7.5 MB message. Figures: loadingStage to the first frame on screen
// (goal 1 s) and a tap on the first row to the frame showing its alert (goal 100 ms).
void BM_WelcomePageWithHostileFeed(benchmark::State& state) {
    prepare();
    std::string message;
    while (message.size() < 7500000) message += "a long message that goes on and on ";
    std::string feed = "[{\"title\":\"" + std::string(100000, 'T') + "\",\"message\":\"" + message + "\"}";
    for (int i = 1; i < 10; ++i) feed += ",{\"title\":\"Item " + std::to_string(i) + "\",\"message\":\"Text\"}";
    feed += "]";
    LoopbackServer server({{"/feed.json", {"application/json", feed}}});
    Strong<UIWindow> window = UIWindow::create();
    double shownSeconds = 0, alertMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto page = makeView<mainView>(CGRectMake(0, 0, 320, 568));
        page->setFeedURL(server.url("/feed.json"));
        send(page, sel("loadingStage"));
        window->addSubview(page.get());
        window->layoutIfNeeded();
        window->renderFrame();
        shownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        page->tableViewDidSelectRowAtIndexPath(page->tableView(), NSIndexPath::indexPathForRow(0, 0).get());
        window->layoutIfNeeded();
        window->renderFrame();
        alertMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (UIAlertView* alert = UIAlertView::visibleAlert()) alert->dismissWithClickedButtonIndexAnimated(0, false);
        NSRunLoop::mainRunLoop()->runUntil(NSRunLoop::mainRunLoop()->now() + 0.01);
        page->removeFromSuperview();
        state.ResumeTiming();
    }
    state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
    state.counters["shown_s"] = shownSeconds;
    state.counters["shown_goal_s"] = 1;
    state.counters["alert_ms"] = alertMs;
    state.counters["alert_goal_ms"] = 100;
}
BENCHMARK(BM_WelcomePageWithHostileFeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One start-up: the building phase, timed in real time, against a feed that never answers.
void BM_BuildingPhaseWithSilentFeedServer(benchmark::State& state) {
    prepare();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        MSHookMessageEx(objc_getClass("mainView"), sel_registerName("initWithFrame:"), imp(&initWithFeed), &previousInit());
    }
    LoopbackServer silent({}); // accepts the connection and never answers
    feedURL() = silent.url("/stall");
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    double waited = 0;
    bool offline = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!UIApplication::launch(nullptr, NSString::string("AppDelegate"))) {
            state.SkipWithError("the app did not launch");
            break;
        }
        Strong<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
        auto vc = cast<ViewController>(Strong<Object>(window->rootViewController()));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        send(vc, sel("loadNavigationBackLayer"));
        waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        auto* welcome = cast<mainView>(vc->page(app::Page::Main).get());
        std::string offlineTitle = NSBundle::mainBundle()->localizedStringForKey("NO_INTERNET", "", "");
        offline = welcome && welcome->items()->count() == 1 && welcome->lastItem()->stringForKey("title")->str() == offlineTitle;
        UIApplication::setSharedApplication(nullptr);
        state.ResumeTiming();
    }
    loop->useRealClock();
    feedURL().clear();
    state.counters["timeout_s"] = static_cast<double>(download::defaultLimits().timeoutSeconds);
    state.counters["waited_s"] = waited;
    state.counters["offline_row"] = offline ? 1 : 0;
}
BENCHMARK(BM_BuildingPhaseWithSilentFeedServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
