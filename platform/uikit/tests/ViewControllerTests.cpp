// Application start from a storyboard, view controller lifecycle, modal presentation and
// storyboard segues, on the manual clock.
#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardBlurSegue.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace objc;

namespace {

struct RGB {
    int r, g, b;
};
// Takes points and scales them to pixels: at a scale of 2, (158, 500) reads pixel (316, 1000). The
// packed value holds red in its top byte, then green, then blue; the lowest byte is ignored.
RGB at(Canvas& c, double xPt, double yPt) {
    uint32_t v = c.pixelAt(static_cast<int>(xPt * c.scale()), static_cast<int>(yPt * c.scale()));
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255)};
}
// Takes pixels, not points, unlike the canvas overload. Rows are stepped by bytesPerRow, which
// need not equal width times 4, and each pixel is four bytes starting with red, green, blue.
RGB at(const UIImage* im, int px, int py) {
    const uint8_t* p = im->data() + static_cast<size_t>(py) * im->bytesPerRow() + px * 4;
    return {p[0], p[1], p[2]};
}

// The list is built on first use and then shared by all tests in the process, so a test must clear
// it before comparing the whole of it.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}
// The name comes from the object's runtime class, so a method inherited from LoggingController
// logs "SecondController." when it runs on a SecondController.
void note(const objc::Object* who, const std::string& what) {
    events().push_back(std::string(class_getName(object_getClass(who))) + "." + what);
}

// Records every lifecycle call and whether its view is in a window at that moment.
class LoggingController : public UIViewController {
    OBJC_CLASS_DECLARE(LoggingController)
public:
    void viewDidLoad() {
        // The lookup is anchored at this class, not at the object's own. For a SecondController
        // the parent of its own class is LoggingController, so starting from there would find this
        // same method again and never end.
        sendSuper(this, LoggingController::classObject(), sel("viewDidLoad"));
        // Here "hidden" means that the view is in no window yet; it has nothing to do with the
        // view's hidden property. The view itself must already exist, as it is dereferenced.
        note(this, std::string("viewDidLoad") + (viewIfLoaded()->window() ? " shown" : " hidden"));
    }
    // The four appearance callbacks log just the animated flag, which lets the tests tell a
    // sliding transition (YES) from an immediate one (NO).
    void viewWillAppear(bool a) { note(this, std::string("viewWillAppear:") + (a ? "YES" : "NO")); }
    void viewDidAppear(bool a) { note(this, std::string("viewDidAppear:") + (a ? "YES" : "NO")); }
    void viewWillDisappear(bool a) { note(this, std::string("viewWillDisappear:") + (a ? "YES" : "NO")); }
    void viewDidDisappear(bool a) { note(this, std::string("viewDidDisappear:") + (a ? "YES" : "NO")); }
    void didReceiveMemoryWarning() { note(this, "didReceiveMemoryWarning"); }
    void prepareForSegueSender(UIStoryboardSegue* segue, objc::Object* sender) {
        Strong<UIViewController> dst = segue->destinationViewController();
        // Gives for instance "LoggingController.prepareForSegue:next unloaded sender". The view is
        // asked about with isViewLoaded, so that recording the state does not change it.
        note(this, "prepareForSegue:" + segue->identifier()->str() + (dst->isViewLoaded() ? " loaded" : " unloaded") +
                       (sender ? " sender" : ""));
        preparedIdentifier = segue->identifier()->str();
        preparedSource = Weak<UIViewController>(segue->sourceViewController().get());
        preparedDestination = Weak<UIViewController>(dst.get());
    }
    // The last segue prepared (the segue itself holds both controllers, so it is not kept).
    std::string preparedIdentifier;
    // Weak, because the source is this very controller and a strong reference would keep it alive
    // for good. The destination stays reachable just as long as something else, such as the
    // presentation, owns it.
    Weak<UIViewController> preparedSource, preparedDestination;
};
// Ties each selector to its C++ method so that messages sent by name arrive here. A selector has
// one colon for each argument, so a new callback needs its name and parameter list to agree.
void LoggingController::registerMethods(ClassBuilder<LoggingController>& b) {
    b.method<&LoggingController::viewDidLoad>("viewDidLoad");
    b.method<&LoggingController::viewWillAppear>("viewWillAppear:");
    b.method<&LoggingController::viewDidAppear>("viewDidAppear:");
    b.method<&LoggingController::viewWillDisappear>("viewWillDisappear:");
    b.method<&LoggingController::viewDidDisappear>("viewDidDisappear:");
    b.method<&LoggingController::didReceiveMemoryWarning>("didReceiveMemoryWarning");
    b.method<&LoggingController::prepareForSegueSender>("prepareForSegue:sender:");
}
OBJC_CLASS_DEFINE(LoggingController, UIViewController)

class SecondController : public LoggingController {
    OBJC_CLASS_DECLARE(SecondController)
};
// Registers nothing of its own: all the logging methods are inherited, and the separate class just
// gives the second controller its own name in the log.
void SecondController::registerMethods(ClassBuilder<SecondController>&) {}
OBJC_CLASS_DEFINE(SecondController, LoggingController)

// A delegate that records its launch and what it saw of the window then.
class TestAppDelegate : public UIResponder {
    OBJC_CLASS_DECLARE(TestAppDelegate)
public:
    bool didFinish(UIApplication* app, objc::Object*) {
        Strong<UIWindow> w = app->keyWindow();
        note(this, std::string("didFinishLaunching") + (w && w.get() == window.get() && w->rootViewController() ? " root" : ""));
        return true;
    }
    void setWindow(UIWindow* w) { window = w; }
    Strong<UIWindow> window; // given by UIApplicationMain
};
// The delegate is found by class name and called by selector, so both methods must be registered
// for the launch to reach them.
void TestAppDelegate::registerMethods(ClassBuilder<TestAppDelegate>& b) {
    b.method<&TestAppDelegate::didFinish>("application:didFinishLaunchingWithOptions:");
    b.method<&TestAppDelegate::setWindow>("setWindow:");
}
OBJC_CLASS_DEFINE(TestAppDelegate, UIResponder)

const char* kStoryboard = R"({
  "initialScene": "Main",
  "scenes": [
    {"storyboardIdentifier": "Main", "class": "LoggingController"},
    {"storyboardIdentifier": "Second", "class": "SecondController"},
    {"storyboardIdentifier": "Broken", "class": "NoSuchControllerClass"}
  ],
  "segues": [
    {"identifier": "next", "source": "Main", "destination": "Second", "kind": "modal"},
    {"identifier": "broken", "source": "Main", "destination": "Broken", "kind": "modal"},
    {"identifier": "blur", "source": "Main", "destination": "Second", "kind": "custom", "class": "UIStoryboardBlurSegue"}
  ]
})";

class ViewControllers : public ::testing::Test {
protected:
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        // With the manual clock, the tests step slides forward by exact amounts with advance()
        // instead of waiting in real time.
        loop->useManualClock(100);
        std::string tmpl = (std::filesystem::temp_directory_path() / "parlume-app-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so it needs writable storage, and
        // the finished path can be copied only after the call. If it fails, ASSERT leaves the
        // set-up before anything is written.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        bundle = tmpl;
        // UIMainStoryboardFile holds the storyboard's file name without its extension, so it must
        // agree with the Main.storyboard written next. The scene called "Main" inside the
        // storyboard is a separate name that happens to be equal.
        write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>test.app</string>
<key>UIMainStoryboardFile</key><string>Main</string></dict></plist>)");
        write("Main.storyboard", kStoryboard);
        // Set once both files are on disk, so whatever reads the bundle from here on finds them.
        NSBundle::setMainBundlePath(bundle);
        events().clear();
    }
    void TearDown() override {
        // Lets slides and timers that the test left under way run out on the manual clock before
        // the real clock returns, so they don't carry over into the next test.
        loop->advance(10);
        loop->useRealClock();
        // The shared application outlives a test, so it is dropped here to let the next launch
        // start without one.
        UIApplication::setSharedApplication(nullptr);
        // With an error code remove_all reports failure without throwing, so a folder that can't
        // be removed does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(bundle, ec);
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete when the bundle is read.
    void write(const std::string& name, const std::string& text) { std::ofstream(bundle + "/" + name) << text; }
    // The root controller of a launched test app.
    Strong<LoggingController> launch() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one. The tests therefore check the returned controller themselves.
        EXPECT_TRUE(UIApplication::launch(nullptr, NSString::string("TestAppDelegate")));
        Strong<UIWindow> w = UIApplication::sharedApplication()->keyWindow();
        return w ? cast<LoggingController>(Strong<Object>(w->rootViewController())) : Strong<LoggingController>();
    }
    bool saw(const std::string& e) const { return std::find(events().begin(), events().end(), e) != events().end(); }
    // Position of the first match, or -1 if there is none. As -1 is less than any real position,
    // an order check must first make sure that the earlier event exists.
    long indexOf(const std::string& e) const {
        auto it = std::find(events().begin(), events().end(), e);
        return it == events().end() ? -1 : static_cast<long>(it - events().begin());
    }

    NSRunLoop* loop = nullptr;
    std::string bundle; // the app bundle folder
};

} // namespace

TEST_F(ViewControllers, LaunchMakesTheInitialControllerRootOfAKeyScreenWindow) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    UIApplication* app = UIApplication::sharedApplication();
    Strong<UIWindow> w = app->keyWindow();
    EXPECT_TRUE(w->isKeyWindow());
    EXPECT_EQ(w->frame(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(root->viewIfLoaded()->superview().get(), static_cast<UIView*>(w.get()));
    EXPECT_EQ(root->viewIfLoaded()->frame(), w->bounds());
    EXPECT_EQ(root->storyboard()->description().initialScene, "Main");
    auto delegate = cast<TestAppDelegate>(app->delegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->window.get(), w.get());
    const std::vector<std::string> want = {"LoggingController.viewDidLoad hidden", "LoggingController.viewWillAppear:NO",
                                           "LoggingController.viewDidAppear:NO", "TestAppDelegate.didFinishLaunching root"};
    EXPECT_EQ(events(), want);
    EXPECT_EQ(send<CGRect>(app, sel("statusBarFrame")), CGRectMake(0, 0, 320, 20));
    auto font = send<Strong<Object>>(UIFont::classObject(), sel("fontWithName:size:"),
                                     NSString::string("HelveticaNeue-UltraLight").get(), 50.0);
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(send<double>(font, sel("pointSize")), 50);
    EXPECT_EQ(send<Strong<Object>>(UIApplication::classObject(), sel("sharedApplication")).get(), static_cast<Object*>(app));
}

TEST_F(ViewControllers, LaunchRefusesAnUnknownDelegateClass) {
    testing::internal::CaptureStderr();
    // An unknown delegate class makes launch return false instead of stopping the process, and the
    // message on stderr must name the class.
    EXPECT_FALSE(UIApplication::launch(nullptr, NSString::string("NoSuchDelegate")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NoSuchDelegate"), std::string::npos);
}

TEST_F(ViewControllers, SeguePreparesBeforeTheDestinationLoadsThenPresents) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    // Drops the launch events, so the positions compared below belong to the segue alone.
    events().clear();
    Strong<Object> sender = make<NSObject>();
    root->performSegue("next", sender);
    EXPECT_EQ(root->preparedIdentifier, "next");
    // The strong reference is taken before the check, so the destination can't vanish between the
    // two. That it can be locked at all shows that the presentation owns it.
    auto dst = cast<SecondController>(Strong<Object>(root->preparedDestination.lock()));
    ASSERT_TRUE(dst);
    EXPECT_EQ(root->preparedSource.get(), static_cast<UIViewController*>(root.get()));
    EXPECT_EQ(root->presentedViewController().get(), static_cast<UIViewController*>(dst.get()));
    EXPECT_EQ(dst->presentingViewController().get(), static_cast<UIViewController*>(root.get()));
    // The destination is tied to the same storyboard object as its source, not to a second parsed
    // copy.
    EXPECT_EQ(dst->storyboard().get(), root->storyboard().get());
    // Prepared first, with the destination's view not made yet; loaded before it is on screen.
    ASSERT_GE(indexOf("LoggingController.prepareForSegue:next unloaded sender"), 0);
    // The assertion above has ruled out -1 on the left. A missing viewDidLoad gives -1 on the
    // right and fails the comparison.
    EXPECT_LT(indexOf("LoggingController.prepareForSegue:next unloaded sender"), indexOf("SecondController.viewDidLoad hidden"));
    EXPECT_EQ(dst->viewIfLoaded()->window(), UIWindow::keyWindow());
    // Just beyond the end of the slide: the modal test below finds it still moving at 0.15 and
    // finished at 0.31.
    loop->advance(0.31);
    EXPECT_EQ(dst->viewIfLoaded()->frame(), CGRectMake(0, 0, 320, 568));
}

TEST_F(ViewControllers, UnknownSegueOnlyPrints) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    events().clear();
    size_t subviews = UIWindow::keyWindow()->subviews().size();
    // "nope" matches no segue at all. "broken" is in the storyboard and parses, but its scene
    // names a class that doesn't exist, so it can fail only when it is performed.
    for (const char* id : {"nope", "", "broken"}) {
        testing::internal::CaptureStderr();
        root->performSegue(id, nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(err.empty()) << id;
        EXPECT_NE(err.find(id), std::string::npos) << err;
    }
    // A controller made without a storyboard has no segues either.
    Strong<LoggingController> loose = UIViewController::create<LoggingController>();
    testing::internal::CaptureStderr();
    // Sent by selector, so the null sender is cast to Object* to give the argument an object
    // pointer type instead of that of nullptr.
    send(loose, sel("performSegueWithIdentifier:sender:"), NSString::string("next").get(), static_cast<Object*>(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("next"), std::string::npos);
    // Not even prepareForSegue: may be logged. For "broken" this means that the destination must
    // be made successfully before the source is told about the segue.
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(UIWindow::keyWindow()->subviews().size(), subviews);
}

TEST_F(ViewControllers, ModalSlidesUpAndDownWithCallbacksAndCompletionsAfterTheSlide) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    Strong<UIWindow> w = UIApplication::sharedApplication()->keyWindow();
    // An overlay already on screen stays above the presented view.
    Class* overlayClass = objc_getClass("_UIAlertOverlayView");
    if (!overlayClass)
        overlayClass =
            objc_allocateClassPair(UIView::classObject(), "_UIAlertOverlayView", []() -> Object* { return new UIView(); });
    auto overlay = cast<UIView>(class_createInstance(overlayClass));
    ASSERT_TRUE(overlay);
    w->addSubview(overlay);
    events().clear();

    auto modal = UIViewController::create<SecondController>();
    int presented = 0;
    root->presentViewController(modal, true, [&] {
        ++presented;
        note(modal, "completion");
    });
    UIView* v = modal->viewIfLoaded();
    ASSERT_TRUE(v);
    EXPECT_EQ(w->subviews().back().get(), overlay.get());
    EXPECT_EQ(v->superviewPtr(), static_cast<UIView*>(w.get()));
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 320, 568));      // the model at once
    EXPECT_DOUBLE_EQ(v->presentationFrame().origin.y, 568); // drawn from the bottom edge
    loop->advance(0.15);
    EXPECT_GT(v->presentationFrame().origin.y, 0);
    EXPECT_LT(v->presentationFrame().origin.y, 568);
    EXPECT_EQ(presented, 0);
    loop->advance(0.16);
    EXPECT_EQ(presented, 1);
    EXPECT_DOUBLE_EQ(v->presentationFrame().origin.y, 0);
    std::vector<std::string> want = {"SecondController.viewDidLoad hidden",     "SecondController.viewWillAppear:YES",
                                     "LoggingController.viewWillDisappear:YES", "SecondController.viewDidAppear:YES",
                                     "LoggingController.viewDidDisappear:YES",  "SecondController.completion"};
    EXPECT_EQ(events(), want);

    // A second presentation while one is up is refused.
    testing::internal::CaptureStderr();
    root->presentViewController(UIViewController::create<SecondController>(), false);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(root->presentedViewController().get(), static_cast<UIViewController*>(modal.get()));

    events().clear();
    int dismissed = 0;
    // Sent to the presented controller, the dismissal goes to its presenter.
    modal->dismissViewController(true, [&] { ++dismissed; });
    modal->dismissViewController(true, [&] { ++dismissed; }); // ignored while under way
    loop->advance(0.15);
    EXPECT_GT(v->presentationFrame().origin.y, 0);
    EXPECT_EQ(v->superviewPtr(), static_cast<UIView*>(w.get()));
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(root->presentedViewController());
    loop->advance(0.16);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(v->superviewPtr(), nullptr);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(modal->presentingViewController());
    want = {"SecondController.viewWillDisappear:YES", "LoggingController.viewWillAppear:YES",
            "SecondController.viewDidDisappear:YES", "LoggingController.viewDidAppear:YES"};
    EXPECT_EQ(events(), want);

    // Without animation everything happens at once.
    int quick = 0;
    root->presentViewController(modal, false, [&] { ++quick; });
    EXPECT_EQ(quick, 1);
    EXPECT_DOUBLE_EQ(v->presentationFrame().origin.y, 0);
    root->dismissViewController(false, [&] { ++quick; });
    EXPECT_EQ(quick, 2);
    EXPECT_EQ(v->superviewPtr(), nullptr);
    overlay->removeFromSuperview();
}

TEST(Storyboards, InvalidDescriptionsAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {"[]", "JSON object"},
        {"{", "JSON object"},
        {R"({"initialScene": "A"})", "scenes"},
        {R"({"initialScene": "A", "scenes": []})", "scenes"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A"}]})", "class"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "", "class": "X"}]})", "storyboardIdentifier"},
        {R"({"initialScene": "B", "scenes": [{"storyboardIdentifier": "A", "class": "X"}]})", "initial scene"},
        {R"({"scenes": [{"storyboardIdentifier": "A", "class": "X"}]})", "initialScene"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}, {"storyboardIdentifier": "A", "class": "Y"}]})",
         "twice"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}], "segues": {}})", "segues"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}],
             "segues": [{"identifier": "s", "source": "A", "destination": "Z", "kind": "modal"}]})",
         "no scene \"Z\""},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}],
             "segues": [{"identifier": "s", "source": "A", "destination": "A", "kind": "push"}]})",
         "push"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}],
             "segues": [{"identifier": "s", "source": "A", "destination": "A", "kind": "custom"}]})",
         "class"},
        {R"({"initialScene": "A", "scenes": [{"storyboardIdentifier": "A", "class": "X"}],
             "segues": [{"identifier": "s", "source": "A", "destination": "A", "kind": "modal"},
                        {"identifier": "s", "source": "A", "destination": "A", "kind": "modal"}]})",
         "twice"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::string_view text(c.json);
        auto d = parseStoryboard({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, &error);
        EXPECT_FALSE(d) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
    std::string_view good(kStoryboard);
    auto d = parseStoryboard({reinterpret_cast<const unsigned char*>(good.data()), good.size()});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->scenes.size(), 3u);
    ASSERT_TRUE(d->segue("Main", "blur"));
    EXPECT_TRUE(d->segue("Main", "blur")->custom);
    EXPECT_EQ(d->segue("Main", "blur")->className, "UIStoryboardBlurSegue");
    ASSERT_TRUE(d->segue("Main", "next"));
    EXPECT_EQ(d->segue("Main", "next")->destination, "Second");
    EXPECT_FALSE(d->segue("Second", "next"));
}

TEST_F(ViewControllers, ApplicationMainRunsTheMainLoopUntilItStops) {
    bool ran = false;
    // Scheduled before UIApplicationMain, which does not return until the loop stops. The callback
    // is the test's way into the running loop, both to look at the log and to end it.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) {
        ran = saw("TestAppDelegate.didFinishLaunching root");
        NSRunLoop::mainRunLoop()->stop();
    });
    // argv needs writable strings and a closing null pointer, so the argument is a char array and
    // not a literal.
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, nullptr, NSString::string("TestAppDelegate")), 0);
    EXPECT_TRUE(ran);
    // NSString is no application class, so the call must fail with 1. No timer is left to stop the
    // loop this time, so it has to return without ever running it.
    EXPECT_EQ(UIApplicationMain(1, argv, NSString::string("NSString"), NSString::string("TestAppDelegate")), 1);
}

TEST_F(ViewControllers, BlurSeguePutsTheBlurredDesaturatedWindowBehindThePresentedView) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    // Red on the left half, blue on the right: far from the seam the blur keeps each colour,
    // desaturated to 45 %; across the seam it mixes them.
    Strong<UIView> rv = root->viewIfLoaded();
    rv->setBackgroundColor(UIColor::blueColor());
    // Covers x 0 to 160 above the blue background, which puts the seam at 160 points, or pixel 320
    // in the image.
    auto left = UIView::create(CGRectMake(0, 0, 160, 568));
    left->setBackgroundColor(UIColor::redColor());
    rv->addSubview(left);

    root->performSegue("blur", nullptr);
    auto dst = cast<SecondController>(Strong<Object>(root->presentedViewController()));
    ASSERT_TRUE(dst);
    EXPECT_EQ(root->preparedIdentifier, "blur");
    UIView* dv = dst->viewIfLoaded();
    ASSERT_FALSE(dv->subviews().empty());
    // The first subview is the bottommost, so the backdrop lies behind whatever else the presented
    // view holds.
    auto backdrop = cast<UIImageView>(dv->subviews().front().get());
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->frame(), dv->bounds());
    Strong<UIImage> im = backdrop->image();
    ASSERT_TRUE(im);
    // Two pixels per point: 320 by 568 points become 640 by 1136. The sample positions below are
    // in these pixels.
    EXPECT_EQ(im->pixelWidth(), 640);
    EXPECT_EQ(im->pixelHeight(), 1136);
    // Red (1, 0, 0): luminance 0.2126, so red 0.2126 + 0.45 * 0.7874 = 0.567, green and blue 0.117.
    RGB red = at(im, 40, 500);
    // 0.567 * 255 is about 145 and 0.117 * 255 about 30. The sample at pixel 40 is 280 pixels from
    // the seam, far enough for the blur to leave the colour flat.
    EXPECT_NEAR(red.r, 145, 3);
    EXPECT_NEAR(red.g, 30, 3);
    EXPECT_NEAR(red.b, 30, 3);
    // Blue (0, 0, 1): luminance 0.0722: blue 0.0722 + 0.45 * 0.9278 = 0.490, red and green 0.040.
    RGB blue = at(im, 600, 500);
    // 0.040 * 255 is about 10 and 0.490 * 255 about 125.
    EXPECT_NEAR(blue.r, 10, 3);
    EXPECT_NEAR(blue.b, 125, 3);
    // At the seam both colours meet half way; 15 points out the mix has moved toward red.
    RGB seam = at(im, 320, 500);
    // Integer division gives 77 for both channels. The margin is wider than for the flat areas
    // because the colour changes fastest here, so half a pixel's shift already shows.
    EXPECT_NEAR(seam.r, (145 + 10) / 2, 12);
    EXPECT_NEAR(seam.b, (30 + 125) / 2, 12);
    RGB near = at(im, 290, 500);
    // Pixel 290 is 30 pixels, or 15 points, left of the seam. It must be clearly redder than the
    // seam yet below the flat red, which a blur too narrow to reach this far would not give.
    EXPECT_GT(near.r, seam.r + 20);
    EXPECT_LT(near.r, red.r);

    // On screen after the slide: the presented view shows the blurred picture, not the sharp seam.
    loop->advance(0.31);
    Strong<UIWindow> w = UIApplication::sharedApplication()->keyWindow();
    // Draws the current state into the canvas; the samples below read that canvas and would
    // otherwise not show the finished slide.
    w->renderFrame();
    RGB shownSeamLeft = at(w->canvas(), 158, 500), shownSeamRight = at(w->canvas(), 162, 500);
    // The samples lie 2 points either side of the seam. Unblurred, the desaturated red would drop
    // from about 145 to 10, a step of 135, so a limit of 30 tells the two apart.
    EXPECT_LT(std::abs(shownSeamLeft.r - shownSeamRight.r), 30);
    // 20 points across is the same column as pixel 40 of the image, so the same red is expected.
    // The row differs, but the colours do not vary from top to bottom.
    RGB shownRed = at(w->canvas(), 20, 500);
    EXPECT_NEAR(shownRed.r, 145, 3);
    EXPECT_NEAR(shownRed.g, 30, 3);
}

TEST_F(ViewControllers, MemoryWarningsAndANewRootReachTheControllersOnScreen) {
    Strong<LoggingController> root = launch();
    ASSERT_TRUE(root);
    auto modal = UIViewController::create<SecondController>();
    root->presentViewController(modal, false);
    events().clear();
    UIApplication::sharedApplication()->sendMemoryWarning();
    EXPECT_EQ(events(), (std::vector<std::string>{"LoggingController.didReceiveMemoryWarning",
                                                  "SecondController.didReceiveMemoryWarning"}));
    root->dismissViewController(false);

    events().clear();
    Strong<UIWindow> w = UIApplication::sharedApplication()->keyWindow();
    auto next = UIViewController::create<SecondController>();
    w->setRootViewController(next);
    EXPECT_EQ(root->viewIfLoaded()->superviewPtr(), nullptr);
    EXPECT_EQ(next->viewIfLoaded()->superviewPtr(), static_cast<UIView*>(w.get()));
    EXPECT_EQ(events(), (std::vector<std::string>{"LoggingController.viewWillDisappear:NO",
                                                  "LoggingController.viewDidDisappear:NO", "SecondController.viewDidLoad hidden",
                                                  "SecondController.viewWillAppear:NO", "SecondController.viewDidAppear:NO"}));
}
