// Layout cost of a scrolling table per frame: five rows in view, cells reused as they
// scroll in and out, subtitle cells whose labels the data source fills. And a row put
// in at the top of a long table, as a post onto the lock screen does: the same at any length.
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace objc;

namespace {

class BenchSource : public NSObject {
    OBJC_CLASS_DECLARE(BenchSource)
public:
    long rows(UITableView*, long) { return 1000; }
    Strong<UITableViewCell> cell(UITableView* table, NSIndexPath* ip) {
        Strong<UITableViewCell> c = table->dequeueReusableCell("row");
        if (!c) c = UITableViewCell::create(UITableViewCellStyleSubtitle, "row");
        c->textLabel()->setTextString("Message " + std::to_string(ip->row()));
        c->detailTextLabel()->setTextString("from the bench");
        return c;
    }
};
void BenchSource::registerMethods(ClassBuilder<BenchSource>& b) {
    b.method<&BenchSource::rows>("tableView:numberOfRowsInSection:");
    b.method<&BenchSource::cell>("tableView:cellForRowAtIndexPath:");
}
OBJC_CLASS_DEFINE(BenchSource, NSObject)

// One frame: a drag step of `step` points, then the layout pass the window runs before drawing.
void scrollFrames(benchmark::State& state) {
    const double step = static_cast<double>(state.range(0));
    auto table = UITableView::create(CGRectMake(0, 0, 320, 220), UITableViewStylePlain);
    auto source = make<BenchSource>();
    table->setDataSource(source);
    table->setBounces(false);
    table->layoutIfNeeded();
    const double end = table->maximumContentOffset().y;
    long handedOut = 0;
    for (auto _ : state) {
        if (table->contentOffset().y + step > end) table->setContentOffset({0, 0});
        table->scrollBy(step);
        table->layoutIfNeeded();
        handedOut += static_cast<long>(table->visibleCellList().size());
    }
    benchmark::DoNotOptimize(handedOut);
    state.counters["visible"] = static_cast<double>(table->visibleCellList().size());
    state.counters["rows/frame"] = step / 44.0;
}

// Rows as many as `count`, for a table that grows at the top.
class GrowingSource : public BenchSource {
    OBJC_CLASS_DECLARE(GrowingSource)
public:
    long count = 0; // rows the table has
    long rows(UITableView*, long) { return count; }
};
void GrowingSource::registerMethods(ClassBuilder<GrowingSource>& b) {
    b.method<&GrowingSource::rows>("tableView:numberOfRowsInSection:");
}
OBJC_CLASS_DEFINE(GrowingSource, BenchSource)

// One new row at the top of a table of range(0) rows (and growing), then the layout pass.
void insertAtTop(benchmark::State& state) {
    auto table = UITableView::create(CGRectMake(0, 0, 320, 568), UITableViewStylePlain);
    auto source = make<GrowingSource>();
    source->count = state.range(0);
    table->setDataSource(source);
    table->layoutIfNeeded();
    Strong<NSArray> top = NSArray::arrayWithObjects({Strong<Object>(NSIndexPath::indexPathForRow(0, 0))});
    for (auto _ : state) {
        ++source->count;
        table->insertRowsAtIndexPathsWithRowAnimation(top.get(), 0);
        table->layoutIfNeeded();
    }
    state.counters["rows_at_end"] = static_cast<double>(source->count);
}

} // namespace

BENCHMARK(insertAtTop)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// 7 points a frame: a row comes in about every sixth frame; 44: one row in and out every frame.
BENCHMARK(scrollFrames)->Arg(0)->Arg(7)->Arg(44)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
