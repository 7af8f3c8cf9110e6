// Presenting over a blurred snapshot, as the colour picker's segue does: the app's window
// (a pattern background, a translucent bar, labels and a table of rows) drawn, blurred
// 20 points at scale 2 and desaturated, then the picker presented with that picture behind
// it. Goal: at most 15 ms for the whole step.
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardBlurSegue.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace objc;

namespace {

Strong<UIImage> patternTile() {
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &rgba[(y * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(40 + x * 2);
            p[1] = static_cast<uint8_t>(60 + y);
            p[2] = 160;
            p[3] = 255;
        }
    return UIImage::imageWithPixels(64, 64, 2, std::move(rgba));
}

Strong<UIWindow> buildApp(UIViewController* root) {
    auto window = UIWindow::create();
    window->setRootViewController(root);
    Strong<UIView> v = root->view();
    auto content = UIView::create(v->bounds());
    content->setBackgroundColor(UIColor::colorWithPatternImage(patternTile()));
    v->addSubview(content);
    auto bar = UIView::create(CGRectMake(0, 0, 320, 70));
    bar->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    auto title = UIView::create<UILabel>(CGRectMake(0, 20, 320, 50));
    title->setTextString("Banner");
    title->setFont(UIFont::fontWithName("HelveticaNeue-UltraLight", 28));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignmentCenter);
    bar->addSubview(title);
    content->addSubview(bar);
    for (int i = 0; i < 8; ++i) {
        auto row = UIView::create(CGRectMake(0, 80 + i * 60.0, 320, 50));
        row->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
        auto label = UIView::create<UILabel>(CGRectMake(0, 0, 320, 50));
        label->setTextString("Row " + std::to_string(i + 1));
        label->setFont(UIFont::fontWithName("HelveticaNeue-Light", 16));
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignmentCenter);
        row->addSubview(label);
        content->addSubview(row);
    }
    window->makeKeyAndVisible();
    window->renderFrame();
    return window;
}

// The snapshot alone: draw the window, blur and desaturate it.
void BM_BlurredWindowSnapshot(benchmark::State& state) {
    auto root = UIViewController::create<UIViewController>();
    auto window = buildApp(root);
    for (auto _ : state) benchmark::DoNotOptimize(UIStoryboardBlurSegue::blurredSnapshot(window));
}
BENCHMARK(BM_BlurredWindowSnapshot)->Unit(benchmark::kMillisecond);

// The whole segue: snapshot, picture behind the new controller's view, presentation started.
void BM_PresentBlurredModal(benchmark::State& state) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    auto root = UIViewController::create<UIViewController>();
    auto window = buildApp(root);
    for (auto _ : state) {
        auto picker = UIViewController::create<UIViewController>();
        auto segue = cast<UIStoryboardSegue>(send<Strong<Object>>(make<UIStoryboardBlurSegue>(),
                                                                  sel("initWithIdentifier:source:destination:"),
                                                                  static_cast<Object*>(nullptr), root.get(), picker.get()));
        send(segue, sel("perform"));
        state.PauseTiming();
        root->dismissViewController(false);
        state.ResumeTiming();
    }
    loop->useRealClock();
}
BENCHMARK(BM_PresentBlurredModal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
