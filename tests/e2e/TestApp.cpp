// A small app for the device tests: an orange screen with a tap counter, a text field,
// a switch, a button, a crash button, a view that can move without end, a label under a
// plain view that covers it, two hostile buttons (one floods SpringBoard with frames, one
// puts the app to sleep so that it answers nothing), and, when the bundle holds a file
// "views" with a number, that many more labels (for benchmarks and tests of big trees).
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/AppSurface.h"
#include "platform/uikit/UIWindow.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Interaction is switched on because a UILabel ignores touches by default, and main() hangs tap
// handlers on several of these labels.
objc::Strong<UILabel> label(UIView* parent, CGRect frame, const std::string& text, long tag) {
    auto l = makeView<UILabel>(frame);
    l->setTextString(text);
    l->setTag(tag);
    l->setBackgroundColor(UIColor::whiteColor());
    l->setUserInteractionEnabled(true);
    parent->addSubview(l);
    return l;
}

int extraViews() {
    char exe[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    std::string dir(exe, static_cast<size_t>(n));
    std::ifstream in(dir.substr(0, dir.rfind('/')) + "/views");
    int count = 0;
    in >> count;
    return count > 0 && count <= 100000 ? count : 0;
}

// Moves the view right and back for as long as the app runs.
void swing(objc::Weak<UIView> weak, bool right) {
    UIView* v = weak.get();
    if (!v) return;
    UIView::animateWithDuration(
        0.5, [v, right] { v->setFrame(CGRectMake(right ? 220 : 20, 480, 80, 40)); }, [weak, right](bool) { swing(weak, !right); },
        0, UIViewAnimationCurve::Linear);
}

} // namespace

int main(int argc, char** argv) {
    device::configure(argc, argv);
    // Taken before the window's connection claims it, for the flood below.
    int socket = appsurface::descriptorFromEnvironment(appsurface::kSocketEnv);
    auto window = UIWindow::create();
    auto back = makeView<UIView>(window->bounds());
    back->setBackgroundColor(UIColor::colorWithRed(1, 0.5, 0, 1));
    window->addSubview(back);

    int backgroundTaps = 0, count = 0;
    auto backLabel = label(back, CGRectMake(20, 40, 280, 30), "Background taps: 0", 1);
    back->setTapHandler([&backgroundTaps, backLabel](UITouch&) {
        backLabel->setTextString("Background taps: " + std::to_string(++backgroundTaps));
    });
    auto counter = label(back, CGRectMake(20, 120, 280, 40), "Count: 0", 2);
    counter->setTapHandler([&count, counter](UITouch&) { counter->setTextString("Count: " + std::to_string(++count)); });
    auto crash = label(back, CGRectMake(20, 280, 280, 40), "Crash", 4);
    crash->setTapHandler([](UITouch&) { std::abort(); });
    auto animate = label(back, CGRectMake(20, 360, 280, 40), "Animate", 5);
    auto mover = makeView<UIView>(CGRectMake(20, 480, 80, 40));
    mover->setBackgroundColor(UIColor::colorWithRed(0, 0.3, 1, 1));
    back->addSubview(mover);
    animate->setTapHandler([mover](UITouch&) { swing(objc::Weak<UIView>(mover.get()), true); });

    // Frames without end, naming either buffer, never reading what SpringBoard sends.
    auto flood = label(back, CGRectMake(20, 165, 130, 28), "Flood", 9);
    flood->setTapHandler([socket](UITouch&) {
        for (uint32_t i = 0;; ++i) {
            appsurface::Header h;
            h.type = appsurface::Type::Frame;
            h.buffer = i % 2;
            h.width = appsurface::kMaxWidth;
            h.height = appsurface::kMaxHeight;
            h.stride = appsurface::kMaxWidth * 4;
            h.committedAt = appsurface::steadyNow();
            if (!appsurface::send(socket, h, {}, true) && errno != EAGAIN) _exit(0);
        }
    });
    // An app that answers nothing any more (it ends with SpringBoard).
    auto sleepy = label(back, CGRectMake(170, 165, 130, 28), "Sleep", 10);
    sleepy->setTapHandler([](UITouch&) {
        for (;;) ::pause();
    });
    // A label under a plain view: a touch at its centre reaches the view over it.
    label(back, CGRectMake(20, 328, 130, 24), "Under", 11);
    auto cover = makeView<UIView>(CGRectMake(10, 324, 150, 32));
    cover->setBackgroundColor(UIColor::colorWithRed(0.2, 0.2, 0.2, 1));
    cover->setTag(12);
    back->addSubview(cover);

    int extra = extraViews();
    for (int i = 0; i < extra; ++i)
        label(back, CGRectMake(4 + (i % 10) * 31, 470 + (i / 10) % 10 * 4, 30, 4), "v" + std::to_string(i), 100 + i);

    auto field = makeView<UITextField>(CGRectMake(20, 200, 200, 40));
    field->setTag(6);
    back->addSubview(field);
    auto toggle = makeView<UISwitch>(CGRectMake(240, 205, 51, 31));
    toggle->setTag(7);
    back->addSubview(toggle);
    auto press = UIButton::buttonWithType(UIButtonTypeSystem);
    press->setFrame(CGRectMake(20, 420, 120, 40));
    press->setTitleForState(NSString::string("Press").get(), UIControlStateNormal);
    press->setTag(8);
    back->addSubview(press);
    window->makeKeyAndVisible();
    NSRunLoop::mainRunLoop()->run();
    return 0;
}

// LeakSanitizer finds this hook and the next by their unmangled names, hence the C linkage.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
