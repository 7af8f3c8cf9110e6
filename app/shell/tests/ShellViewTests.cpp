// The app's shell with its views: launched from the built bundle on the run loop's
// manual clock, driven by touches on its window, watched through the runtime.
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"
#include "app/shell/FacebookMenuButton.h"
#include "app/shell/MenuButtonGeometry.h"
#include "app/shell/SeparatorView.h"
#include "app/shell/ViewController.h"
#include "app/shell/tests/ShellFixture.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/BouncingBallsLoader.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace objc;
using app::Page;

namespace {

// Screen width and height, the status bar's height, and the navigation bar's height with the
// status bar included. The bar's title therefore gets N - S = 50 points.
constexpr double W = 320, H = 568, S = 20, N = 70;

// The hooks are free functions that outlive a single test, so their log lives outside the fixture
// and SetUp clears it.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
// Previous implementations of the hooked methods, by class and selector.
std::map<std::pair<Class*, SEL>, IMP>& previous() {
    // One recorder serves many methods, so the implementation to call on to has to be looked up by
    // both class and selector.
    static std::map<std::pair<Class*, SEL>, IMP> p;
    return p;
}
// Takes the class from the object at run time, not from the pointer's type; a null pointer becomes
// "nil", which the first page switch of a launch relies on.
std::string className(const Object* o) { return o ? class_getName(object_getClass(o)) : "nil"; }
// Starts at the object's own class and climbs, so a method hooked on a superclass is found for a
// subclass instance too. The nearest hooked class wins, and an empty IMP comes back when there is
// none.
IMP previousFor(Object* self, SEL sel) {
    for (Class* c = object_getClass(self); c; c = c->superclass) {
        auto it = previous().find({c, sel});
        if (it != previous().end()) return it->second;
    }
    return {};
}

// The entry is written before the original runs, so a method called from inside another is listed
// after its caller.
void recordVoid(Object* self, SEL sel) {
    calls().push_back(className(self) + "." + sel_getName(sel));
    callImp(previousFor(self, sel), self, sel);
}
// An initialiser returns the object the caller goes on with, so the original's result has to be
// passed back. The name is logged first, from the object as it was before initialisation.
Strong<Object> recordInit(Object* self, SEL sel, CGRect frame) {
    calls().push_back(className(self) + "." + sel_getName(sel));
    return callImp<Strong<Object>>(previousFor(self, sel), self, sel, frame);
}
// Logs the class of the view to show and then of the view to hide, so the expected line reads
// "mainView nil" when nothing was on screen before.
void recordBring(Object* self, SEL sel, Object* show, Object* hide) {
    calls().push_back(className(self) + "." + sel_getName(sel) + " " + className(show) + " " + className(hide));
    callImp(previousFor(self, sel), self, sel, show, hide);
}

// Every hook is installed once for the test program; the recording is cleared per test.
void installRecorders() {
    // A second round of hooking would get the recorder itself back as the previous implementation,
    // and each recorded call would then call itself without end.
    static bool done = false;
    if (done) return;
    done = true;
    auto hook = [](const char* cls, const char* selector, IMP imp) {
        Class* c = objc_getClass(cls);
        SEL s = sel_registerName(selector);
        IMP prev;
        // Puts the recorder in place of the method and hands back the implementation it replaced,
        // which goes into the map so that the app still behaves as usual while being recorded.
        MSHookMessageEx(c, s, imp, &prev);
        previous()[{c, s}] = prev;
    };
    for (const char* s : {"viewDidLoad", "loadBackgroundImage", "loadNavigationBackLayer", "loadNavTitle", "loadSettings"})
        hook("ViewController", s, imp(&recordVoid));
    // This method takes two objects, so it needs a recorder with a matching signature.
    hook("ViewController", "bringView:andRemove:", imp(&recordBring));
    for (const char* page : {"mainView", "bannerView", "lockscreenView", "notificationView", "alertSoundView", "FAQView"}) {
        hook(page, "initWithFrame:", imp(&recordInit));
        hook(page, "loadingStage", imp(&recordVoid));
    }
}

// Colours handed to the banner and lock-screen pages.
std::vector<std::string>& returned() {
    static std::vector<std::string> r;
    return r;
}
void recordReturn(Object* self, SEL sel, Object* color) {
    double r = 0, g = 0, b = 0, a = 0;
    if (auto* c = cast<UIColor>(color)) c->getRed(&r, &g, &b, &a);
    returned().push_back(className(self) + "." + sel_getName(sel) + " " + std::to_string(static_cast<int>(std::lround(r * 255))));
    callImp(previousFor(self, sel), self, sel, color);
}
void installReturnRecorders() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* cls : {"bannerView", "lockscreenView"})
        for (const char* s : {"colorPickerReturnedWithColor:", "colorPickerReturnedWithTextColor:"}) {
            Class* c = objc_getClass(cls);
            IMP prev;
            MSHookMessageEx(c, sel_registerName(s), imp(&recordReturn), &prev);
            previous()[{c, sel_registerName(s)}] = prev;
        }
}

// Reads the model frame, which holds a slide's end position as soon as the slide begins. The
// position seen during the slide comes from presentationFrame().
double x(UIView* v) { return v->frame().origin.x; }
// A view without a background gives -1, a value no real alpha has, so a missing colour cannot pass
// for a transparent one.
double bgAlpha(UIView* v) { return v->backgroundColor() ? v->backgroundColor()->alpha() : -1; }
// Returns the red component alone. For greys that equals the white level, and pure red gives 1
// just as white does; -1 means no background colour.
double bgWhite(UIView* v) {
    double r = -1, g = 0, b = 0, a = 0;
    if (auto c = v->backgroundColor()) c->getRed(&r, &g, &b, &a);
    return r;
}

class Shell : public ShellFixture {
protected:
    void SetUp() override {
        installRecorders();
        calls().clear();
        returned().clear();
        enterDevice("/tmp/parlume-shell-XXXXXX", 1000);
        installBundle(); // so the pages find the feed and FAQ files
    }
    void TearDown() override {
        loop->advance(10);
        leaveDevice();
    }

    // Launches the app from the bundle's storyboard with its delegate.
    Strong<ViewController> launch() {
        // A launch that fails is reported here, and the function still returns. Without a key
        // window the result is empty, so callers that need the controller assert on it.
        EXPECT_TRUE(UIApplication::launch(nullptr, NSString::string("AppDelegate")));
        window = UIApplication::sharedApplication()->keyWindow();
        return window ? cast<ViewController>(Strong<Object>(window->rootViewController())) : Strong<ViewController>();
    }
    // Launches and lets start-up and the welcome slide finish.
    Strong<ViewController> started() {
        Strong<ViewController> vc = launch();
        // The interface is built when the two seconds of label fades end; the second step then
        // runs the animations that the building started.
        loop->advance(2.0);
        loop->advance(1.5);
        return vc;
    }
    // The menu button, wherever the content view stands.
    void tapMenuButton(int tapCount = 1) {
        // Converting the bounds to window coordinates makes the tap follow the content view. The
        // button's centre is at (32, 42) with the menu closed and at (192, 42) with it open.
        auto vc = cast<ViewController>(Strong<Object>(window->rootViewController()));
        UIView* b = vc->navButton().get();
        CGRect f = b->convertRectToView(b->bounds(), nullptr);
        window->sendTouch({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2}, tapCount);
    }
    // Row k (0 Main … 5 FAQ) of the open menu.
    void tapRow(int k) { window->sendTouch({W / 4, 102 + 50.0 * k + 24}); }
    UIView* page(ViewController* vc, Page p) { return vc->page(p).get(); }

    Strong<UIWindow> window;
};

} // namespace

TEST_F(Shell, StartUpRunsInItsOrderAndBuildsTheInterfaceWhenTheFadesEnd) {
    Strong<ViewController> vc = launch();
    ASSERT_TRUE(vc);
    // The preference folder exists at once; the window is see-through.
    struct stat st {};
    // device::path turns the device's path into one below the test's root, so the folder is looked
    // for there and not on the host.
    EXPECT_EQ(stat(device::path("/var/mobile/Library/Preferences/Parlume").c_str(), &st), 0);
    EXPECT_EQ(window->backgroundColor()->alpha(), 0.0);
    EXPECT_FALSE(window->isOpaque());
    const std::vector<std::string> loading = {"ViewController.viewDidLoad", "ViewController.loadBackgroundImage"};
    EXPECT_EQ(calls(), loading);
    // Stops just short of the two seconds; the next step of 0.02 crosses them, which pins the
    // building to the end of the fades.
    loop->advance(1.99);
    EXPECT_EQ(calls(), loading);
    EXPECT_FALSE(vc->navBarBackLayer());

    loop->advance(0.02);
    std::vector<std::string> want = loading;
    want.push_back("ViewController.loadNavigationBackLayer");
    // Each page is created and loaded before the next one is begun, in the menu's order, so the
    // two entries alternate.
    for (const char* page : {"mainView", "bannerView", "lockscreenView", "notificationView", "alertSoundView", "FAQView"}) {
        want.push_back(std::string(page) + ".initWithFrame:");
        want.push_back(std::string(page) + ".loadingStage");
    }
    want.push_back("ViewController.loadNavTitle");
    want.push_back("ViewController.bringView:andRemove: mainView nil");
    want.push_back("ViewController.loadSettings");
    EXPECT_EQ(calls(), want);
    EXPECT_EQ(vc->prevV().get(), page(vc.get(), Page::Main));

    // The bar fades in, then the loader goes.
    ASSERT_TRUE(vc->loader());
    EXPECT_TRUE(vc->loader()->isShowing());
    // The model alpha is already at its end value while the fade is still to run; the presentation
    // alpha is what has to reach 1 a second later.
    EXPECT_EQ(vc->navBarBackLayer()->alpha(), 1.0);
    loop->advance(1.0);
    EXPECT_EQ(vc->navBarBackLayer()->presentationAlpha(), 1.0);
    EXPECT_FALSE(vc->loader()->isShowing());
}

TEST_F(Shell, LoadingLabelsFadeInWithEaseInAndOutWithEaseOut) {
    Strong<ViewController> vc = launch();
    UILabel* title = vc->loadingTitleLabel();
    UILabel* subtitle = vc->loadingSubtitleLabel();
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->displayedText(), "Parlume");
    EXPECT_EQ(subtitle->displayedText(), PARLUME_LOADING_SUBTITLE);
    EXPECT_EQ(title->frame(), CGRectMake(0, S + 35, W, 60));
    EXPECT_EQ(subtitle->frame(), CGRectMake(0, 92, W, 50));
    EXPECT_EQ(title->presentationAlpha(), 0.0);

    auto easeIn = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    auto easeOut = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    const struct {
        double at, alpha;
    } marks[] = {{0.5, easeIn->valueAt(0.5)}, {1.0, 1.0}, {1.5, 1 - easeOut->valueAt(0.5)}, {2.0, 0.0}};
    double t = 0;
    for (const auto& m : marks) {
        loop->advance(m.at - t);
        t = m.at;
        EXPECT_NEAR(title->presentationAlpha(), m.alpha, 1e-6) << m.at;
        EXPECT_NEAR(subtitle->presentationAlpha(), m.alpha, 1e-6) << m.at;
    }
    // Ease-in is still slow at the half, ease-out already past it.
    EXPECT_LT(easeIn->valueAt(0.5), 0.5);
    EXPECT_GT(easeOut->valueAt(0.5), 0.5);
    // The labels stay in the content view, and the loader shows "Loading" over the root view.
    EXPECT_EQ(title->superviewPtr(), vc->contentView().get());
    EXPECT_EQ(vc->loader()->label()->displayedText(), "Loading");
    EXPECT_EQ(vc->loader()->jumpHeight(), 50);
    EXPECT_EQ(vc->loader()->zoom(), 20);
    EXPECT_EQ(vc->loader()->separation(), 20);
}

TEST_F(Shell, InterfaceGeometryAndOrder) {
    Strong<ViewController> vc = started();
    UIView* root = vc->viewIfLoaded().get();
    UIView* content = vc->contentView().get();
    // Root: the side menu at the back, the content view above it.
    ASSERT_GE(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews()[0].get(), vc->settingsView().get());
    EXPECT_EQ(root->subviews()[1].get(), content);
    EXPECT_EQ(content->layerPtr()->shadowOpacity(), 1.0f);
    EXPECT_EQ(content->layerPtr()->shadowRadius(), 10);
    ASSERT_TRUE(content->backgroundColor() && content->backgroundColor()->patternImage());

    // Content, back to front: title label, the six pages, subtitle label, navigation bar.
    std::vector<UIView*> want = {vc->loadingTitleLabel()};
    for (const app::MenuRow& row : app::kMenuRows) want.push_back(page(vc.get(), row.page));
    want.push_back(vc->loadingSubtitleLabel());
    want.push_back(vc->navBarBackLayer().get());
    std::vector<UIView*> got;
    for (const auto& v : content->subviews()) got.push_back(v.get());
    EXPECT_EQ(got, want);

    // Every page is (W, N, W, H) but the one on screen, which stands at x = 0.
    for (const app::MenuRow& row : app::kMenuRows)
        EXPECT_EQ(page(vc.get(), row.page)->frame(), CGRectMake(row.page == Page::Main ? 0 : W, N, W, H)) << row.title;

    UIView* bar = vc->navBarBackLayer().get();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, W, N));
    EXPECT_EQ(bar->layerPtr()->shadowOffset(), CGSizeMake(0, 5));
    EXPECT_EQ(vc->navBarTitle()->frame(), CGRectMake(0, S, W, N - S));
    EXPECT_EQ(vc->navBarTitle()->displayedText(), NSBundle::mainBundle()->localizedStringForKey("WELCOME_HEADER", "", ""));
    EXPECT_NE(vc->navBarTitle()->displayedText(), "WELCOME_HEADER");
    EXPECT_EQ(vc->navButton()->frame(), CGRectMake(0, S, 64, 64 - S));
    EXPECT_EQ(vc->navButton()->tag(), 0);
    EXPECT_EQ(vc->respringBar()->frame(), CGRectMake(W * 7 / 8, S, W / 8, N - S));
    EXPECT_EQ(vc->respringBar()->alpha(), 0.0);
    ASSERT_EQ(vc->respringBar()->items()->count(), 1u);
    EXPECT_EQ(vc->respringButton()->systemItem(), app::kRespringSystemItem);

    // The side menu: seven separators and six rows, Main's selected.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(vc->separatorView(k)->frame(), CGRectMake(0, 100 + 50.0 * k, W / 2 - 20, 2)) << k;
    EXPECT_NEAR(vc->separatorView(0)->backgroundColor()->alpha(), 0.4, 1e-9);
    for (const app::MenuRow& row : app::kMenuRows) {
        UIButton* b = vc->menuButton(row.page).get();
        int k = static_cast<int>(row.tag) - 1;
        EXPECT_EQ(b->frame(), CGRectMake(0, 102 + 50.0 * k, W / 2, 48));
        EXPECT_EQ(b->currentTitle()->str(), row.title);
        EXPECT_EQ(b->tag(), row.tag);
        EXPECT_NEAR(bgAlpha(b), 0.2, 1e-9);
        EXPECT_EQ(bgWhite(b), row.page == Page::Main ? 0.0 : 1.0) << row.title;
    }
    EXPECT_EQ(vc->prevButton().get(), vc->menuButton(Page::Main).get());
    // Separator k lies below row k in the menu's order.
    const auto& menu = vc->settingsView()->subviews();
    auto at = [&](UIView* v) {
        return std::find_if(menu.begin(), menu.end(), [v](auto& s) { return s.get() == v; }) - menu.begin();
    };
    for (int k = 0; k < 6; ++k) EXPECT_LT(at(vc->separatorView(k).get()), at(vc->menuButton(static_cast<Page>(k + 1)).get()));
}

TEST_F(Shell, MenuOpensClosesAndIgnoresTheSecondTapOfADoubleTap) {
    Strong<ViewController> vc = started();
    UIView* content = vc->contentView().get();
    tapMenuButton();
    EXPECT_TRUE(vc->navButton()->isSelected());
    EXPECT_EQ(x(content), W / 2);
    loop->advance(0.5);
    EXPECT_GT(content->presentationFrame().origin.x, 0);
    EXPECT_LT(content->presentationFrame().origin.x, W / 2);
    loop->advance(0.6);
    EXPECT_EQ(content->presentationFrame().origin.x, W / 2);
    // Pages off screen stay off screen while the menu is open.
    for (const app::MenuRow& row : app::kMenuRows)
        EXPECT_EQ(x(page(vc.get(), row.page)), row.page == Page::Main ? 0 : W) << row.title;

    tapMenuButton(2); // the second tap of a double tap
    EXPECT_TRUE(vc->navButton()->isSelected());
    EXPECT_EQ(x(content), W / 2);

    tapMenuButton();
    loop->advance(0.4);
    tapMenuButton(); // mid-slide: back from where the frame already is
    loop->advance(1.1);
    EXPECT_EQ(x(content), W / 2);
    EXPECT_EQ(content->presentationFrame().origin.x, W / 2);
    tapMenuButton();
    loop->advance(1.1);
    EXPECT_EQ(content->presentationFrame().origin.x, 0);
    EXPECT_FALSE(vc->navButton()->isSelected());
}

TEST_F(Shell, RowsSwitchPagesTitlesColorsAndTheRespringBar) {
    Strong<ViewController> vc = started();
    struct Step {
        int row;
        Page page;
        std::string title;
        double respringAlpha;
    };
    const std::string welcome = NSBundle::mainBundle()->localizedStringForKey("WELCOME_HEADER", "", "");
    const Step steps[] = {
        {3, Page::Notification, "Notification", 1.0},
        {3, Page::Notification, "Notification", 1.0},
        {4, Page::AlertSound, "Alert Sound", 0.0},
        {1, Page::Banner, "Banner", 0.0},
        {0, Page::Main, welcome, 0.0},
        {5, Page::FAQ, "FAQ", 0.0},
        {2, Page::Lockscreen, "Lockscreen", 0.0},
    };
    for (const Step& s : steps) {
        tapMenuButton();
        loop->advance(1.1);
        tapRow(s.row);
        EXPECT_FALSE(vc->navButton()->isSelected()) << s.title;
        EXPECT_EQ(vc->navBarTitle()->displayedText(), s.title);
        EXPECT_EQ(vc->respringBar()->alpha(), s.respringAlpha) << s.title;
        EXPECT_EQ(vc->prevV().get(), page(vc.get(), s.page));
        EXPECT_EQ(vc->prevButton().get(), vc->menuButton(s.page).get());
        for (const app::MenuRow& row : app::kMenuRows)
            EXPECT_EQ(bgWhite(vc->menuButton(row.page).get()), row.page == s.page ? 0.0 : 1.0) << s.title << " " << row.title;
        loop->advance(1.1);
        EXPECT_EQ(vc->contentView()->presentationFrame().origin.x, 0) << s.title;
        for (const app::MenuRow& row : app::kMenuRows)
            EXPECT_EQ(page(vc.get(), row.page)->presentationFrame().origin.x, row.page == s.page ? 0 : W)
                << s.title << " " << row.title;
    }
    // Only while shown does the respring bar take a tap.
    Strong<UIView> hit = window->hitTest(CGPointMake(W * 15 / 16, S + 25), nullptr);
    EXPECT_FALSE(hit && hit->isDescendantOfView(vc->respringBar().get()));
}

TEST_F(Shell, MenuButtonBarsAndTints) {
    auto button = makeView<FacebookMenuButton>(CGRectMake(0, 0, 64, 44));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->initialized());
    EXPECT_EQ(button->barWidth(), 26);
    EXPECT_EQ(button->barHeight(), 2);
    EXPECT_EQ(button->barSpacing(), 5);
    EXPECT_EQ(button->animationDuration(), 0.5);
    ASSERT_EQ(button->bars()->count(), 3u);
    UIView* bars[] = {button->bar1().get(), button->bar2().get(), button->bar3().get()};
    const double ys[] = {14, 21, 28};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i]->frame(), CGRectMake(19, ys[i], 26, 2)) << i;
        EXPECT_EQ(bars[i]->layerPtr()->cornerRadius(), 1);
        EXPECT_EQ(bars[i]->superviewPtr(), button.get());
        EXPECT_FALSE(bars[i]->isUserInteractionEnabled());
        EXPECT_NEAR(bgAlpha(bars[i]), 0.6, 1e-9);
        EXPECT_EQ(bgWhite(bars[i]), 1.0);
    }
    // Bar settings wait for the next setFrame:; a height of 3 still rounds its corners by 1.
    button->setBarHeight(3);
    EXPECT_EQ(bars[0]->frame().size.height, 2);
    send(button, sel("setFrame:"), CGRectMake(0, 0, 64, 44));
    const double ys3[] = {12, 20, 28};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i]->frame(), CGRectMake(19, ys3[i], 26, 3)) << i;
        EXPECT_EQ(bars[i]->layerPtr()->cornerRadius(), 1);
    }
    // Odd sizes truncate toward zero: (45 - 26) / 2 = 9.5 -> 9, (45 - 6 - 10) / 2 = 14.5 -> 14.
    button->setBarHeight(2);
    send(button, sel("setFrame:"), CGRectMake(0, 0, 45, 45));
    EXPECT_EQ(bars[0]->frame(), CGRectMake(9, 14, 26, 2));

    // Pressed (a finger down inside) full, released dimmed; a new tint follows the state.
    auto win = makeView<UIWindow>(CGRectMake(0, 0, W, H));
    win->addSubview(button.get());
    win->touchDown({20, 20}, 1);
    EXPECT_TRUE(button->isHighlighted());
    for (UIView* bar : bars) EXPECT_EQ(bgAlpha(bar), 1.0);
    send(button, sel("setBarTint:"), UIColor::redColor().get());
    for (UIView* bar : bars) EXPECT_EQ(bgAlpha(bar), 1.0);
    EXPECT_EQ(bgWhite(bars[0]), 1.0); // red component
    win->touchUp({20, 20}, 1);
    EXPECT_FALSE(button->isHighlighted());
    for (UIView* bar : bars) EXPECT_NEAR(bgAlpha(bar), 0.6, 1e-9);
    send(button, sel("setBarTint:"), UIColor::whiteColor().get());
    for (UIView* bar : bars) EXPECT_NEAR(bgAlpha(bar), 0.6, 1e-9);
}

TEST_F(Shell, MenuButtonKeyframesEndInACrossAndBackInBars) {
    auto button = makeView<FacebookMenuButton>(CGRectMake(0, 0, 64, 44));
    UIView* bar1 = button->bar1().get();
    UIView* bar2 = button->bar2().get();
    UIView* bar3 = button->bar3().get();
    EXPECT_FALSE(button->timingFunction());
    send(button, sel("setSelected:"), true);

    // The animations as added: values, key times, duration, timing.
    auto rotation = bar1->layerPtr()->animationForKey("rotation");
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->keyPath(), "transform.rotation.z");
    EXPECT_EQ(rotation->values(), (std::vector<double>{0, app::kDeg145, app::kDeg130, app::kDeg135}));
    EXPECT_EQ(rotation->keyTimes(), (std::vector<double>{0.0, 0.45, 0.75, 1.0}));
    EXPECT_EQ(rotation->duration(), 0.5);
    EXPECT_EQ(rotation->fillMode(), kCAFillModeForwards);
    float c1[2], c2[2];
    rotation->timingFunction()->getControlPointAtIndex(1, c1);
    rotation->timingFunction()->getControlPointAtIndex(2, c2);
    EXPECT_EQ(c1[0], 1.0f);
    EXPECT_EQ(c1[1], 0.0f);
    EXPECT_EQ(c2[0], 0.645f);
    EXPECT_EQ(c2[1], 0.65f);
    EXPECT_EQ(bar1->layerPtr()->animationForKey("translation")->values(), (std::vector<double>{0, 7, 7, 7}));
    auto fade = bar2->layerPtr()->animationForKey("opacity");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->values(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(fade->keyTimes(), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(fade->duration(), 0.25);
    EXPECT_EQ(bar3->layerPtr()->animationForKey("rotation")->values(),
              (std::vector<double>{0, -app::kDeg145, -app::kDeg130, -app::kDeg135}));
    EXPECT_EQ(bar3->layerPtr()->animationForKey("translation")->values(), (std::vector<double>{0, -7, -7, -7}));

    // Selected end state: the outer bars crossed on the middle line, the middle one gone.
    loop->advance(0.6);
    auto parts = [](UIView* v) {
        return decomposeTransform(CATransform3DGetAffineTransform(v->layerPtr()->presentation().transform));
    };
    EXPECT_NEAR(parts(bar1).rotation, app::kDeg135, 1e-9);
    EXPECT_NEAR(parts(bar1).translationY, 7, 1e-9);
    EXPECT_NEAR(parts(bar3).rotation, -app::kDeg135, 1e-9);
    EXPECT_NEAR(parts(bar3).translationY, -7, 1e-9);
    EXPECT_NEAR(bar2->layerPtr()->presentation().opacity, 0.0, 1e-9);
    EXPECT_NEAR(bar2->layerPtr()->opacityValue(), 0.0, 1e-9);
    CGAffineTransform model = CATransform3DGetAffineTransform(bar1->layerPtr()->transform());
    EXPECT_NEAR(model.ty, 7, 1e-9);
    EXPECT_NEAR(std::atan2(model.b, model.a), app::kDeg135, 1e-9);

    // Deselected: back as at the start, the middle bar's fade starting from where it is.
    send(button, sel("setSelected:"), false);
    EXPECT_EQ(bar2->layerPtr()->animationForKey("opacity")->values(), (std::vector<double>{0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(bar1->layerPtr()->animationForKey("rotation")->values(),
              (std::vector<double>{app::kDeg135, -app::kDeg10, app::kDeg5, 0}));
    EXPECT_EQ(bar3->layerPtr()->animationForKey("translation")->values(), (std::vector<double>{-7, 0, 0, 0}));
    loop->advance(0.6);
    for (UIView* bar : {bar1, bar2, bar3}) {
        EXPECT_TRUE(CATransform3DIsIdentity(bar->layerPtr()->transform()));
        EXPECT_NEAR(parts(bar).rotation, 0, 1e-9);
        EXPECT_NEAR(parts(bar).translationY, 0, 1e-9);
        EXPECT_NEAR(bar->layerPtr()->presentation().opacity, 1.0, 1e-9);
    }
    // The same state again animates again.
    send(button, sel("setSelected:"), false);
    EXPECT_TRUE(bar1->layerPtr()->animationForKey("rotation"));
}

TEST_F(Shell, RespringSpawnsTheDevicesKillallOnceAndWaits) {
    // A killall of the device that notes its arguments, then takes a moment.
    std::filesystem::create_directories(root_ + "/usr/bin");
    std::string log = root_ + "/killall.log";
    {
        std::ofstream script(root_ + "/usr/bin/killall");
        // Writes the number of arguments and then the arguments themselves. The sleep comes first,
        // so a caller that did not wait would be back before the line is written.
        script << "#!/bin/sh\nsleep 0.2\necho \"$# $*\" >> " << log << "\n";
    }
    // The script is started as a program, so it needs its execute permission.
    chmod((root_ + "/usr/bin/killall").c_str(), 0755);
    Strong<ViewController> vc = started();
    tapMenuButton();
    loop->advance(1.1);
    // Row 3 is Notification, the page that makes the respring bar visible and able to take a tap.
    tapRow(3);
    loop->advance(1.1);
    ASSERT_EQ(vc->respringBar()->alpha(), 1.0);
    // Lays the window out first, so that the toolbar's button has its final frame when the tap
    // point is worked out from it.
    window->layoutIfNeeded();
    auto buttons = vc->respringBar()->itemButtons();
    ASSERT_EQ(buttons.size(), 1u);
    CGRect f = buttons[0]->convertRectToView(buttons[0]->bounds(), nullptr);
    window->sendTouch({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
    // Back from the tap only once killall has ended: its line is already there.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // One line means one run of the script, and the 1 at its start means a single argument, the
    // process name.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "1 SpringBoard");
}

TEST_F(Shell, PickersAreBoundToThePageOnScreenAndReturnTheirColorThere) {
    installReturnRecorders();
    Strong<ViewController> vc = started();
    // Pages and pickers are seen through their runtime properties only.
    UIView* banner = vc->page(Page::Banner).get();
    UIView* lock = vc->page(Page::Lockscreen).get();
    ASSERT_TRUE(banner && lock);
    auto held = [](UIView* page, const char* property) { return send<Strong<Object>>(page, sel(property)); };

    // On the welcome page nothing is bound.
    vc->performSegue("colorPicker", vc->page(Page::Main).get());
    EXPECT_FALSE(held(banner, "colorPicker"));
    EXPECT_FALSE(held(lock, "colorPicker"));
    loop->advance(1);
    if (auto shown = vc->presentedViewController()) {
        EXPECT_TRUE(cast<ColorPicker>(Strong<Object>(shown)));
        vc->dismissViewController(false);
    }
    loop->advance(1);

    tapMenuButton();
    loop->advance(1.1);
    tapRow(1);
    loop->advance(1.1);
    // Found by prevV, not by the sender.
    vc->performSegue("textColorPicker", lock);
    Strong<Object> picker = held(banner, "textColorPicker");
    ASSERT_TRUE(picker);
    EXPECT_TRUE(cast<ColorPickerTextExtension>(picker));
    EXPECT_FALSE(held(lock, "textColorPicker"));
    EXPECT_FALSE(held(banner, "colorPicker"));
    Strong<Object> delegate = send<Strong<Object>>(picker, sel("delegate"));
    EXPECT_EQ(delegate.get(), static_cast<Object*>(vc.get()));
    loop->advance(1);
    EXPECT_EQ(static_cast<Object*>(vc->presentedViewController().get()), picker.get());

    send(delegate, sel("pickedTextColor:"), UIColor::colorWithRed(26 / 255.0, 188 / 255.0, 156 / 255.0, 1).get());
    EXPECT_EQ(returned(), (std::vector<std::string>{"bannerView.colorPickerReturnedWithTextColor: 26"}));
    EXPECT_FALSE(held(banner, "textColorPicker"));
    loop->advance(1);
    EXPECT_FALSE(vc->presentedViewController());

    // With no page holding a picker, a colour goes nowhere.
    send(vc, sel("pickedColor:"), UIColor::redColor().get());
    EXPECT_EQ(returned().size(), 1u);

    // The lock-screen page takes its own.
    tapMenuButton();
    loop->advance(1.1);
    tapRow(2);
    loop->advance(1.1);
    vc->performSegue("colorPicker", lock);
    ASSERT_TRUE(held(lock, "colorPicker"));
    loop->advance(1);
    send(vc, sel("pickedColor:"), UIColor::orangeColor().get());
    EXPECT_EQ(returned().back(), "lockscreenView.colorPickerReturnedWithColor: 255");
    EXPECT_FALSE(held(lock, "colorPicker"));
}

TEST(AppBundleStoryboard, NamesTheRootControllerAndBothBlurredPickerSegues) {
    NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
    auto name = cast<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("UIMainStoryboardFile"));
    ASSERT_TRUE(name);
    std::ifstream in(std::string(PARLUME_APP_BUNDLE_DIR) + "/" + name->str() + ".storyboard", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto d = parseStoryboard({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, &error);
    ASSERT_TRUE(d) << error;
    ASSERT_TRUE(d->scene(d->initialScene));
    EXPECT_EQ(d->scene(d->initialScene)->className, "ViewController");
    const struct {
        const char* segue;
        const char* picker;
    } segues[] = {{"colorPicker", "ColorPicker"}, {"textColorPicker", "ColorPickerTextExtension"}};
    for (const auto& s : segues) {
        const StoryboardDescription::Segue* segue = d->segue(d->initialScene, s.segue);
        ASSERT_TRUE(segue) << s.segue;
        EXPECT_TRUE(segue->custom);
        EXPECT_EQ(segue->className, "UIStoryboardBlurSegue");
        ASSERT_TRUE(d->scene(segue->destination));
        EXPECT_EQ(d->scene(segue->destination)->className, s.picker);
        // Every class the storyboard names is in the program.
        EXPECT_TRUE(objc_getClass(s.picker));
    }
    EXPECT_TRUE(objc_getClass("ViewController"));
    EXPECT_TRUE(objc_getClass("UIStoryboardBlurSegue"));
}
