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

using namespace objc;

namespace {

// Holds strong references to the window and the edited text view, so both outlive `buildScene` and
// last as long as the benchmark's local copy.
struct Scene {
    Strong<UIWindow> window;
    Strong<UITextView> text;
};

// Switches the shared main run loop to a manual clock and leaves it there, so each caller has to
// go back to the real clock when it is done. `appearance` reaches the text view before it becomes
// first responder, so the choice is in place when the keyboard is asked for.
Scene buildScene(long appearance) {
    NSRunLoop::mainRunLoop()->useManualClock(0);
    Scene s;
    s.window = UIWindow::create();
    s.window->setBackgroundColor(UIColor::colorWithRed(0.2, 0.25, 0.35, 1));
    auto dark = UIColor::colorWithWhite(0, 0.2);
    // The controls are stacked without overlap: bar 20 to 64, button 70 to 120, text view 130 to
    // 180, switch row 190 to 240, field 250 to 280. That leaves the lower 288 of the 568 points to
    // the keyboard.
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
    // The switch starts at x = 255, where the label beside it ends, which leaves it 65 of the
    // row's 320 points.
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
    // Moves the manual clock instead of waiting, and does so before the timed loops, so the
    // keyboard's arrival is not part of a figure.
    NSRunLoop::mainRunLoop()->advance(0.5);   // the keyboard is up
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

} // namespace

// Defines `main`, so it has to stand outside the unnamed namespace and appear once per executable.
BENCHMARK_MAIN();
