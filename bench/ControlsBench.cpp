// A frame of a 320 × 568 screen at scale 2 with the on-screen keyboard up over a page of
// controls: a text view being edited (caret shown), a button, a switch, a toolbar, a text
// field. Also the cost of one typed character through the first responder.
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace objc;

namespace {

// Holds strong references to the window and the edited text view, so both outlive `buildScene` and
// last as long as the benchmark's local copy.
struct Scene {
    Strong<UIWindow> window;
    Strong<UITextView> text;
};

Scene buildScene(long appearance) {
    NSRunLoop::mainRunLoop()->useManualClock(0);
    Scene s;
    s.window = UIWindow::create();
    s.window->setBackgroundColor(UIColor::colorWithRed(0.2, 0.25, 0.35, 1));
    auto dark = UIColor::colorWithWhite(0, 0.2);
    auto bar = UIView::create<UIToolbar>(CGRectMake(0, 20, 320, 44));
    bar->setItems(NSArray::arrayWithObjects({UIBarButtonItem::withSystemItem(UIBarButtonSystemItemRefresh, nullptr, nullptr)}));
    bar->setTintColor(UIColor::whiteColor());
    s.window->addSubview(bar);
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 70, 320, 50));
    button->setBackgroundColor(dark);
    button->setTitleForState(NSString::string("Speak Test"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 16));
    s.window->addSubview(button);
    s.text = UIView::create<UITextView>(CGRectMake(0, 130, 320, 50));
    s.text->setTextString("@Producer says @Title: @Preview");
    s.text->setTextAlignment(1);
    s.text->setTextColor(UIColor::whiteColor());
    s.text->setBackgroundColor(dark);
    s.text->setKeyboardAppearance(appearance);
    s.text->setReturnKeyType(UIReturnKeyDone);
    s.window->addSubview(s.text);
    auto row = UIView::create(CGRectMake(0, 190, 320, 50));
    row->setBackgroundColor(dark);
    auto sw = UIView::create<UISwitch>(CGRectMake(255, 10, 0, 0));
    sw->setOn(true);
    row->addSubview(sw);
    auto label = UIView::create<UILabel>(CGRectMake(0, 0, 255, 50));
    label->setTextString("Speech Toggle");
    label->setTextAlignment(1);
    label->setTextColor(UIColor::whiteColor());
    row->addSubview(label);
    s.window->addSubview(row);
    auto field = UIView::create<UITextField>(CGRectMake(20, 250, 280, 30));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setPlaceholder(NSString::string("#RRGGBB"));
    s.window->addSubview(field);
    s.text->becomeFirstResponder();
    NSRunLoop::mainRunLoop()->advance(0.5); // the keyboard is up
    return s;
}

void BM_FrameWithKeyboard(benchmark::State& state) {
    Scene s = buildScene(state.range(0));
    for (auto _ : state) {
        // Asks for a redraw in every iteration, so that no frame relies on what the one before it
        // left drawn.
        uikit::setNeedsDisplay();
        s.window->renderFrame();
        // Makes the pixel pointer count as used, so the compiler cannot drop the result as dead.
        benchmark::DoNotOptimize(s.window->canvas().pixels());
    }
    state.SetLabel(state.range(0) == UIKeyboardAppearanceDark ? "dark keyboard" : "light keyboard");
    NSRunLoop::mainRunLoop()->useRealClock();
}
// Each argument is a separate run with a scene of its own.
BENCHMARK(BM_FrameWithKeyboard)->Arg(UIKeyboardAppearanceDefault)->Arg(UIKeyboardAppearanceDark)->Unit(benchmark::kMillisecond);

// One character typed and taken back through the delegate path, without drawing.
void BM_TypeCharacter(benchmark::State& state) {
    Scene s = buildScene(0);
    for (auto _ : state) {
        // The backspace undoes the letter, so the text stays the same length however many
        // iterations run. The reported time covers the pair, not the insertion alone.
        s.window->sendText("a");
        s.window->sendKey("Backspace");
    }
    NSRunLoop::mainRunLoop()->useRealClock();
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);

// 64 KB typed one character at a time into the text view (range 0) or a text field
// (range 1), a frame drawn after every 1024 (64 frames: a second's worth at 60 Hz): the
// whole time (goal 1 s) and the time a
// character of the first and of the last 4 KB took, which stay the same at any length.
void BM_Type64KB(benchmark::State& state) {
    constexpr size_t kBytes = 64 * 1024, kSpan = 4096, kFrameEvery = 1024;
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    double total = 0, firstUs = 0, lastUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene s = buildScene(0);
        UIView* target = s.text.get();
        Strong<UITextField> field;
        if (state.range(0) == 1) {
            field = UIView::create<UITextField>(CGRectMake(20, 250, 280, 30));
            field->setBorderStyle(UITextBorderStyleRoundedRect);
            s.window->addSubview(field);
            field->becomeFirstResponder();
            target = field.get();
        } else {
            s.text->setTextString("");
        }
        s.window->renderFrame();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now(), spanStart = start;
        for (size_t i = 0; i < kBytes; ++i) {
            s.window->sendText(std::string(1, words[i % words.size()]));
            if ((i + 1) % kFrameEvery == 0) s.window->renderFrame();
            if (i + 1 == kSpan || i + 1 == kBytes) {
                auto now = std::chrono::steady_clock::now();
                double us = std::chrono::duration<double, std::micro>(now - spanStart).count() / kSpan;
                (i + 1 == kSpan ? firstUs : lastUs) = us;
            }
            if (i + 1 == kBytes - kSpan) spanStart = std::chrono::steady_clock::now();
        }
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        Strong<NSString> typed = objc::send<Strong<NSString>>(target, objc::sel("text"));
        if (!typed || typed->str().size() != kBytes) state.SkipWithError("the text did not take every character");
        NSRunLoop::mainRunLoop()->useRealClock();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 1 ? "text field" : "text view");
    state.counters["total_s"] = total;
    state.counters["goal_s"] = 1;
    state.counters["first_4KB_us_per_char"] = firstUs;
    state.counters["last_4KB_us_per_char"] = lastUs;
}
BENCHMARK(BM_Type64KB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Defines `main`, so it has to stand outside the unnamed namespace and appear once per executable.
BENCHMARK_MAIN();
