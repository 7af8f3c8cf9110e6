// Opening Notification Centre over many notifications, as SpringBoard's "nc open" does on
// its main thread: the sheet's table is reloaded and laid out before its first frame.
// The notifications were posted while it was closed, five apps taking turns. Only what is
// in view is built, so the figure stays flat from 1,000 to 100,000 notifications (goal:
// 2 ms at 100,000). BM_OpenNotificationCentreRebuildingEverything is the baseline of
// rebuilding every section from the whole list at each opening.
#include "platform/foundation/NSString.h"
#include "platform/springboard/BBBulletin.h"
#include "platform/springboard/NotificationCenterView.h"
#include "platform/springboard/SBBulletinListItem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using objc::Strong;

namespace {

constexpr double kGoalMs = 2;

// Newest first, as the lock screen's model hands them out.
std::vector<Strong<SBBulletinListItem>> makeItems(long n) {
    const char* apps[] = {"com.example.mail", "com.example.messages", "com.example.calendar", "org.example.chat",
                          "org.example.news"};
    std::vector<Strong<SBBulletinListItem>> items;
    items.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        auto b = BBBulletin::make(NSString::string(apps[i % 5]), NSString::string("Title " + std::to_string(i)),
                                  NSString::string("A message of some length"), i + 1, static_cast<double>(i));
        items.insert(items.begin(), SBBulletinListItem::make(b, nullptr, apps[i % 5]));
    }
    return items;
}

Strong<NotificationCenterView> closedSheet(const std::vector<Strong<SBBulletinListItem>>& newestFirst) {
    auto nc = UIView::create<NotificationCenterView>(CGRectMake(0, 0, 320, 568));
    nc->build();
    nc->setHidden(true);
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) nc->addItem(it->get());
    nc->layoutIfNeeded();
    return nc;
}

void report(benchmark::State& state, double totalSeconds) {
    double ms = totalSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["open_ms"] = ms;
    state.counters["goal_ms"] = kGoalMs;
    state.counters["bulletins"] = static_cast<double>(state.range(0));
}

// Opens a closed sheet of state.range(0) notifications again and again, timing from
// prepare (what the opening does first) to the laid-out sheet.
template <class Prepare>
void timeOpenings(benchmark::State& state, Prepare prepare) {
    auto items = makeItems(state.range(0));
    auto nc = closedSheet(items);
    double total = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        prepare(*nc, items);
        nc->setHidden(false);
        nc->layoutIfNeeded();
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        total += took;
        state.SetIterationTime(took);
        nc->setHidden(true);
    }
    report(state, total);
}

void BM_OpenNotificationCenter(benchmark::State& state) {
    timeOpenings(state, [](auto& nc, const auto&) { nc.prepareToOpen(); });
}
BENCHMARK(BM_OpenNotificationCenter)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void BM_OpenNotificationCenterRebuildingEverything(benchmark::State& state) {
    timeOpenings(state, [](auto& nc, const auto& items) { nc.setItems(items); });
}

BENCHMARK(BM_OpenNotificationCenterRebuildingEverything)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
