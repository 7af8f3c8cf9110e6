// A full screen frame as the lock screen shows it: a wallpaper, a blurred and tinted
// 320 × 80 point backdrop in a rounded banner, and five table-cell-like rows of labels.
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIBackdropView.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace objc;

namespace {

// A wallpaper with structure for the blur to work on: stripes of two colours.
class Stripes : public UIView {
public:
    void draw(Canvas& c) override {
        CGRect b = bounds();
        auto a = UIColor::colorWithRed(0.2, 0.4, 0.8, 1), d = UIColor::colorWithRed(0.9, 0.5, 0.2, 1);
        for (double y = 0; y < b.size.height; y += 16)
            c.fillRect(CGRectMake(0, y, b.size.width, 8), (int(y / 16) % 2 ? a : d).get());
    }
};

Strong<UIWindow> buildScene(double blurRadiusPoints) {
    auto window = UIWindow::create();
    window->addSubview(UIView::create<Stripes>(CGRectMake(0, 0, 320, 568)));
    auto banner = UIView::create(CGRectMake(0, 20, 320, 80));
    banner->layer()->setCornerRadius(10);
    banner->setClipsToBounds(true);
    auto backdrop = _UIBackdropView::create(2060);
    backdrop->inputSettings()->setColorTint(UIColor::colorWithRed(0.1, 0.6, 0.3, 1));
    backdrop->inputSettings()->setColorTintAlpha(0.6);
    backdrop->setBlurRadius(blurRadiusPoints / _UIBackdropViewSettings::baseBlurRadius(2060));
    banner->insertSubviewAtIndex(backdrop, 0);
    auto title = UIView::create<UILabel>(CGRectMake(60, 15, 260, 20));
    title->setTextString("Messages");
    title->setFont(UIFont::boldSystemFontOfSize(14));
    title->setTextColor(UIColor::whiteColor());
    banner->addSubview(title);
    window->addSubview(banner);
    for (int i = 0; i < 5; ++i) {
        auto row = UIView::create(CGRectMake(0, 120 + i * 80.0, 320, 76));
        row->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
        auto head = UIView::create<UILabel>(CGRectMake(15, 10, 290, 20));
        head->setTextString("Notification " + std::to_string(i + 1));
        head->setFont(UIFont::boldSystemFontOfSize(15));
        head->setTextColor(UIColor::whiteColor());
        auto body = UIView::create<UILabel>(CGRectMake(15, 32, 290, 36));
        body->setTextString("A message long enough to wrap onto a second line of the cell, as most do.");
        body->setFont(UIFont::systemFontOfSize(13));
        body->setNumberOfLines(2);
        body->setTextColor(UIColor::whiteColor());
        row->addSubview(head);
        row->addSubview(body);
        window->addSubview(row);
    }
    return window;
}

// Argument: the backdrop's blur radius in points (20, the style's own, is what the
// extension's radius of 1 gives; 1 point is the unblurred look of before).
void BM_FullFrameWithBackdropAndRows(benchmark::State& state) {
    auto window = buildScene(static_cast<double>(state.range(0)));
    window->renderFrame();
    for (auto _ : state) {
        uikit::setNeedsDisplay(); // the whole window, every time
        window->renderFrame();
        benchmark::DoNotOptimize(window->canvas().pixels());
    }
    state.SetLabel("640x1136 px");
}
BENCHMARK(BM_FullFrameWithBackdropAndRows)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The same scene: a frame in which nothing changed (goal: it costs nothing, no drawing),
// and one in which one row's text changed, which draws only that row.
void BM_FrameWithNothingChanged(benchmark::State& state) {
    auto window = buildScene(20);
    window->renderFrame();
    unsigned long partial = UIWindow::damageCounts().partial;
    for (auto _ : state) window->renderFrame();
    state.counters["drawn_in_part"] = static_cast<double>(UIWindow::damageCounts().partial - partial);
}
BENCHMARK(BM_FrameWithNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameWithOneRowsTextChanged(benchmark::State& state) {
    auto window = buildScene(20);
    window->renderFrame();
    UILabel* body = objc::cast<UILabel>(window->subviews().back()->subviews().back().get());
    int n = 0;
    for (auto _ : state) {
        body->setTextString(n++ % 2 ? "Another message, long enough to wrap onto a second line."
                                    : "A message long enough to wrap onto a second line of the cell, as most do.");
        window->renderFrame();
        benchmark::DoNotOptimize(window->canvas().pixels());
    }
}
BENCHMARK(BM_FrameWithOneRowsTextChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
