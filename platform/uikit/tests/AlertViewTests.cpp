// Alerts on the manual clock with injected touches: index reporting, the order of the
// delegate's calls, the fade, queueing, layout and the touches an alert keeps to itself.
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIAlertOverlayView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace objc;

namespace {

double midX(CGRect r);
double midY(CGRect r);

// Records the alert calls it hears as "clicked 1 (Title)", "didDismiss 1 (Title)" ...
class AlertLog : public NSObject {
    OBJC_CLASS_DECLARE(AlertLog)
public:
    std::vector<std::string> calls;
    std::function<void(UIAlertView*, long)> onClick; // runs inside clicked
    void record(const char* what, UIAlertView* a, long i) {
        calls.push_back(std::string(what) + " " + std::to_string(i) + " (" + (a->title() ? a->title()->str() : "") + ")");
    }
    void clicked(UIAlertView* a, long i) {
        record("clicked", a, i);
        if (onClick) onClick(a, i);
    }
    void willDismiss(UIAlertView* a, long i) { record("willDismiss", a, i); }
    void didDismiss(UIAlertView* a, long i) { record("didDismiss", a, i); }
    void willPresent(UIAlertView* a) { record("willPresent", a, -1); }
};
void AlertLog::registerMethods(ClassBuilder<AlertLog>& b) {
    b.method<&AlertLog::clicked>("alertView:clickedButtonAtIndex:");
    b.method<&AlertLog::willDismiss>("alertView:willDismissWithButtonIndex:");
    b.method<&AlertLog::didDismiss>("alertView:didDismissWithButtonIndex:");
    b.method<&AlertLog::willPresent>("willPresentAlertView:");
}
OBJC_CLASS_DEFINE(AlertLog, NSObject)

// Hears only the tap, as the app's pages do.
class ClickOnly : public NSObject {
    OBJC_CLASS_DECLARE(ClickOnly)
public:
    std::vector<long> clicks;
    void clicked(UIAlertView*, long i) { clicks.push_back(i); }
};
void ClickOnly::registerMethods(ClassBuilder<ClickOnly>& b) { b.method<&ClickOnly::clicked>("alertView:clickedButtonAtIndex:"); }
OBJC_CLASS_DEFINE(ClickOnly, NSObject)

void collectLabels(UIView* v, std::vector<UILabel*>& out) {
    if (auto* l = cast<UILabel>(v)) out.push_back(l);
    for (const auto& s : v->subviews()) collectLabels(s.get(), out);
}

struct Alerts : ::testing::Test {
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(0);
        window = UIWindow::create();
        window->makeKeyAndVisible();
        log = make<AlertLog>();
    }
    void TearDown() override {
        // Nothing of this test stays on screen or in line for the next.
        while (UIAlertView* a = UIAlertView::visibleAlert()) {
            a->dismissWithClickedButtonIndexAnimated(0, false);
            loop->advance(1);
        }
        loop->advance(1);
        loop->useRealClock();
    }
    // The window point at the middle of the label showing text, or (-1, -1).
    CGPoint pointOf(const std::string& text) {
        std::vector<UILabel*> labels;
        collectLabels(window, labels);
        for (UILabel* l : labels)
            if (!l->isHidden() && l->displayedText() == text) {
                CGRect r = l->convertRectToView(l->bounds(), nullptr);
                return CGPointMake(midX(r), midY(r));
            }
        return CGPointMake(-1, -1);
    }
    bool tap(const std::string& text) {
        CGPoint p = pointOf(text);
        if (p.x < 0) return false;
        window->sendTouch(p);
        return true;
    }
    _UIAlertOverlayView* overlay() {
        for (const auto& v : window->subviews())
            if (auto* o = cast<_UIAlertOverlayView>(v.get())) return o;
        return nullptr;
    }
    NSRunLoop* loop = nullptr;
    Strong<UIWindow> window;
    Strong<AlertLog> log;
};

Strong<NSString> str(const char* s) { return NSString::string(s); }
double midX(CGRect r) { return r.origin.x + r.size.width / 2; }
double midY(CGRect r) { return r.origin.y + r.size.height / 2; }

} // namespace

// The cancel button is 0 and the others count on from 1, wherever they are drawn; without
// a cancel button the others count from 0. Each tap reports the index of the button tapped.
TEST_F(Alerts, ReportTheIndexOfTheTappedButton) {
    struct Case {
        const char* cancel;
        std::vector<std::string> others;
        const char* tapped;
        long index;
        long cancelIndex;
    };
    const Case cases[] = {
        {"OKAY", {}, "OKAY", 0, 0},
        {"CANCEL", {"SAVE"}, "CANCEL", 0, 0},
        {"CANCEL", {"SAVE"}, "SAVE", 1, 0},
        {"Cancel", {"One", "Two", "Three"}, "Cancel", 0, 0},
        {"Cancel", {"One", "Two", "Three"}, "Two", 2, 0},
        {"Cancel", {"One", "Two", "Three"}, "Three", 3, 0},
        {nullptr, {"First", "Second"}, "First", 0, -1},
        {nullptr, {"First", "Second"}, "Second", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapped);
        auto delegate = make<ClickOnly>();
        NSArray::Items others;
        for (const auto& o : c.others) others.push_back(NSString::string(o));
        // Through the runtime, as the app creates it.
        auto alert = cast<UIAlertView>(
            send<Strong<Object>>(make<UIAlertView>(), "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"_sel,
                                 str("Title").get(), str("\u263B").get(), static_cast<Object*>(delegate.get()),
                                 c.cancel ? str(c.cancel).get() : nullptr, NSArray::arrayWithObjects(others).get()));
        ASSERT_TRUE(alert);
        EXPECT_EQ(send<long>(alert, "numberOfButtons"_sel), long(c.others.size() + (c.cancel ? 1 : 0)));
        EXPECT_EQ(send<long>(alert, "cancelButtonIndex"_sel), c.cancelIndex);
        EXPECT_EQ(send<Strong<NSString>>(alert, "buttonTitleAtIndex:"_sel, c.index)->str(), c.tapped);
        send(alert, "show"_sel);
        EXPECT_EQ(UIAlertView::visibleAlert(), alert.get());
        ASSERT_TRUE(tap(c.tapped));
        EXPECT_EQ(delegate->clicks, std::vector<long>{c.index});
        loop->advance(0.3);
        EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);
        EXPECT_EQ(overlay(), nullptr);
    }
}

// clicked at once, willDismiss with it, the fade of 0.2 s, then didDismiss.
TEST_F(Alerts, DismissalOrderAndFade) {
    auto alert = UIAlertView::create("Parlume", "Saved", log, "CANCEL", {"SAVE"});
    alert->show();
    ASSERT_NE(overlay(), nullptr);
    loop->advance(0.25);
    EXPECT_DOUBLE_EQ(overlay()->presentationAlpha(), 1);
    log->calls.clear();
    ASSERT_TRUE(tap("SAVE"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 1 (Parlume)", "willDismiss 1 (Parlume)"}));
    // Fading: still on screen, no longer taking touches.
    EXPECT_TRUE(alert->isVisible());
    ASSERT_NE(overlay(), nullptr);
    loop->advance(0.1);
    EXPECT_GT(overlay()->presentationAlpha(), 0.1);
    EXPECT_LT(overlay()->presentationAlpha(), 0.9);
    ASSERT_TRUE(tap("CANCEL"));
    EXPECT_EQ(log->calls.size(), 2u);
    loop->advance(0.09);
    EXPECT_EQ(log->calls.size(), 2u);
    loop->advance(0.02);
    EXPECT_EQ(log->calls.back(), "didDismiss 1 (Parlume)");
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alert->superview().get(), nullptr);
}

// A second alert waits for the first to go; so does one shown from the delegate's tap
// handler (the colour picker's error alert) and one shown while two are waiting.
TEST_F(Alerts, AlertShownWhileAnotherIsUpWaitsItsTurn) {
    auto first = UIAlertView::create("First", "", log, "OKAY");
    auto second = UIAlertView::create("Second", "", log, "OKAY");
    auto third = UIAlertView::create("Third", "", log, "OKAY");
    first->show();
    second->show();
    second->show(); // already waiting: no second place in line
    EXPECT_EQ(UIAlertView::visibleAlert(), first.get());
    EXPECT_EQ(UIAlertView::waitingAlertCount(), 1u);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->window(), nullptr);
    EXPECT_EQ(pointOf("Second").x, -1);

    // The delegate shows the third from its tap handler: it goes behind the second.
    log->onClick = [&](UIAlertView* a, long) {
        if (a == first.get()) third->show();
    };
    ASSERT_TRUE(tap("OKAY"));
    EXPECT_EQ(UIAlertView::waitingAlertCount(), 2u);
    loop->advance(0.21);
    EXPECT_EQ(UIAlertView::visibleAlert(), second.get());
    EXPECT_NE(pointOf("Second").x, -1);
    EXPECT_EQ(pointOf("First").x, -1);
    ASSERT_TRUE(tap("OKAY"));
    loop->advance(0.21);
    EXPECT_EQ(UIAlertView::visibleAlert(), third.get());
    ASSERT_TRUE(tap("OKAY"));
    loop->advance(0.21);
    EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);
    const std::vector<std::string> want = {
        "willPresent -1 (First)",  "clicked 0 (First)",  "willDismiss 0 (First)",  "didDismiss 0 (First)",
        "willPresent -1 (Second)", "clicked 0 (Second)", "willDismiss 0 (Second)", "didDismiss 0 (Second)",
        "willPresent -1 (Third)",  "clicked 0 (Third)",  "willDismiss 0 (Third)",  "didDismiss 0 (Third)",
    };
    EXPECT_EQ(log->calls, want);

    // A waiting alert dismissed from code just leaves the line.
    first->show();
    second->show();
    second->dismissWithClickedButtonIndexAnimated(0, true);
    EXPECT_EQ(UIAlertView::waitingAlertCount(), 0u);
}

// Centred in the window over a dim; two buttons side by side (cancel left), more stacked
// with the cancel button at the bottom; the texts are shown as they were given.
TEST_F(Alerts, BoxLayout) {
    auto two = UIAlertView::create("COLOR_ALPHA_MESSAGE", "", log, "CANCEL", {"SAVE"});
    two->show();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->frame(), window->bounds());
    EXPECT_EQ(window->subviews().back().get(), overlay());
    CGRect box = two->frame();
    EXPECT_DOUBLE_EQ(box.size.width, UIAlertView::kWidth);
    EXPECT_NEAR(midX(box), 160, 0.5);
    EXPECT_NEAR(midY(box), 284, 0.5);
    CGPoint cancel = pointOf("CANCEL"), save = pointOf("SAVE");
    EXPECT_DOUBLE_EQ(cancel.y, save.y);
    EXPECT_LT(cancel.x, save.x);
    EXPECT_GT(cancel.y, pointOf("COLOR_ALPHA_MESSAGE").y);
    two->dismissWithClickedButtonIndexAnimated(0, false);

    auto many = UIAlertView::create("Title", "\u2639", log, "Cancel", {"A", "B"});
    many->show();
    CGPoint a = pointOf("A"), b = pointOf("B"), c = pointOf("Cancel"), msg = pointOf("\u2639");
    EXPECT_DOUBLE_EQ(a.x, b.x);
    EXPECT_DOUBLE_EQ(b.x, c.x);
    EXPECT_LT(msg.y, a.y);
    EXPECT_LT(a.y, b.y);
    EXPECT_LT(b.y, c.y);
    EXPECT_NEAR(b.y - a.y, 44, 0.01);
    EXPECT_GT(many->frame().size.height, two->frame().size.height);
    // A button added while it is up: the box grows and stays centred.
    double before = many->frame().size.height;
    EXPECT_EQ(many->addButtonWithTitle(str("C")), 3);
    window->layoutIfNeeded();
    EXPECT_NEAR(many->frame().size.height, before + 44, 0.01);
    EXPECT_NEAR(midY(many->frame()), 284, 0.5);
    EXPECT_LT(pointOf("C").y, pointOf("Cancel").y);
    many->dismissWithClickedButtonIndexAnimated(0, false);
}

// A title that wraps is laid out in lines of even length, at the narrowest width that
// keeps its number of lines; one that fits a line, or takes many, keeps the box's width.
TEST_F(Alerts, TitlesWrapInBalancedLines) {
    const double textWidth = UIAlertView::kWidth - 32;
    Strong<UIFont> bold = UIFont::boldSystemFontOfSize(17);
    double line = Canvas::measureText("X", bold.get(), 0, 1).height;
    struct Case {
        std::string title;
        bool balanced;
    };
    const Case cases[] = {
        {"Background alpha, from 0 to 1", true}, // a lone "1" at the whole width
        {"Tovaret", false},
        {"Choose the colour of the banners and of the lock screen's cells", true},
        {std::string(40, 'W'), true}, // one long word, broken
        {[] {
             std::string s;
             for (int i = 0; i < 60; ++i) s += "word ";
             return s;
         }(),
         false},
    };
    for (const auto& c : cases) {
        auto alert = UIAlertView::create(c.title, "", log, "OK", {});
        alert->show();
        window->layoutIfNeeded();
        UILabel* title = nullptr;
        for (const auto& v : alert->subviews())
            if (auto* l = objc::cast<UILabel>(v.get()); l && l->text() && l->text()->str() == c.title) title = l;
        ASSERT_TRUE(title) << c.title;
        CGRect f = title->frame();
        long lines = std::lround(Canvas::measureText(c.title, bold.get(), textWidth, 0).height / line);
        EXPECT_NEAR(f.origin.x + f.size.width / 2, UIAlertView::kWidth / 2, 0.5) << c.title;
        EXPECT_EQ(std::lround(f.size.height / line), lines) << "as many lines as at the whole width: " << c.title;
        if (c.balanced) {
            EXPECT_GE(lines, 2) << c.title;
            EXPECT_LT(f.size.width, textWidth) << c.title;
            // Narrower still, it would take another line: no width is left over.
            EXPECT_GT(std::lround(Canvas::measureText(c.title, bold.get(), f.size.width - 2, 0).height / line), lines) << c.title;
            // So the last line carries about its share, not a lone word.
            double oneLine = Canvas::measureText(c.title, bold.get(), 0, 1).width;
            EXPECT_LT(f.size.width, oneLine / static_cast<double>(lines) * 1.35) << c.title;
        } else {
            EXPECT_DOUBLE_EQ(f.size.width, textWidth) << c.title;
        }
        alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
}

// The alert keeps touches to itself: nothing beneath it reacts, and a touch that leaves
// its button before it lifts does nothing.
TEST_F(Alerts, TouchesOutsideTheButtonsDoNothing) {
    auto beneath = UIView::create(window->bounds());
    int beneathTaps = 0;
    beneath->setTapHandler([&](UITouch&) { ++beneathTaps; });
    window->addSubview(beneath);
    auto clicks = make<ClickOnly>();
    auto alert = UIAlertView::create("Title", "Message", clicks, "OKAY");
    alert->show();
    window->sendTouch(CGPointMake(10, 10)); // on the dim
    window->sendTouch(pointOf("Message"));  // on the box, not a button
    CGPoint ok = pointOf("OKAY");
    window->sendDrag(ok, CGPointMake(ok.x, ok.y + 100), 4); // slides off the button
    EXPECT_EQ(beneathTaps, 0);
    EXPECT_TRUE(clicks->clicks.empty());
    EXPECT_EQ(UIAlertView::visibleAlert(), alert.get());
    // Down on the button shows it pressed.
    window->touchDown(ok, 1);
    EXPECT_TRUE(send<bool>(alert->buttonViews()[0], "isHighlighted"_sel));
    window->touchUp(ok, 1);
    EXPECT_EQ(clicks->clicks, std::vector<long>{0});
}

// The delegate is not owned: one that has gone hears nothing and the alert still goes.
TEST_F(Alerts, DelegateThatHasGoneOrHearsNothing) {
    Strong<UIAlertView> alert;
    {
        auto shortLived = make<AlertLog>();
        alert = UIAlertView::create("Gone", "", shortLived, "OKAY");
        EXPECT_EQ(alert->delegate().get(), shortLived.get());
    }
    EXPECT_EQ(alert->delegate().get(), nullptr);
    alert->show();
    ASSERT_TRUE(tap("OKAY"));
    loop->advance(0.3);
    EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);

    auto silent = UIAlertView::create("Silent", "", make<NSObject>(), "OKAY");
    silent->show();
    ASSERT_TRUE(tap("OKAY"));
    loop->advance(0.3);
    EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);
}

// The app's save and failure messages are single symbols; they must come out as glyphs.
TEST_F(Alerts, SymbolMessagesRenderAsInk) {
    for (const char* symbol : {"\u2639", "\u263B"}) {
        SCOPED_TRACE(symbol);
        auto alert = UIAlertView::create("ERROR_SAVING", symbol, log, "OKAY");
        alert->show();
        loop->advance(0.3);
        window->renderFrame();
        CGPoint at = pointOf(symbol);
        ASSERT_GT(at.x, 0);
        // Dark ink in a 14-point square around the symbol on the light box.
        int dark = 0;
        const double s = window->canvas().scale();
        for (int y = int((at.y - 7) * s); y < int((at.y + 7) * s); ++y)
            for (int x = int((at.x - 7) * s); x < int((at.x + 7) * s); ++x)
                if ((window->canvas().pixelAt(x, y) >> 24) < 0x60) ++dark;
        EXPECT_GT(dark, 40);
        alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
}

// With a text style the first field is first responder and the keyboard is up in front
// of the alert; typed text reads back through textFieldAtIndex:, also inside the tap.
TEST_F(Alerts, TextFieldStylesTypeIntoTheirFields) {
    struct Case {
        long style;
        size_t fields;
        bool firstSecure;
        bool secondSecure;
    };
    const Case cases[] = {
        {UIAlertViewStyleDefault, 0, false, false},
        {UIAlertViewStyleSecureTextInput, 1, true, false},
        {UIAlertViewStylePlainTextInput, 1, false, false},
        {UIAlertViewStyleLoginAndPasswordInput, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        auto alert = UIAlertView::create("COLOR_ALPHA_MESSAGE", "", log, "CANCEL", {"SAVE"});
        send(alert, "setAlertViewStyle:"_sel, c.style);
        EXPECT_EQ(send<long>(alert, "alertViewStyle"_sel), c.style);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(bool(send<Strong<UITextField>>(alert, "textFieldAtIndex:"_sel, long(i))), i < c.fields) << i;
        alert->show();
        UIKeyboard* keyboard = UIKeyboard::keyboardInWindow(window);
        if (c.fields == 0) {
            EXPECT_TRUE(!keyboard || !keyboard->isShown());
            alert->dismissWithClickedButtonIndexAnimated(0, false);
            continue;
        }
        auto first = alert->textFieldAtIndex(0);
        EXPECT_TRUE(send<bool>(first, "isFirstResponder"_sel));
        EXPECT_EQ(first->isSecureTextEntry(), c.firstSecure);
        if (c.fields > 1) { EXPECT_EQ(alert->textFieldAtIndex(1)->isSecureTextEntry(), c.secondSecure); }
        ASSERT_TRUE(keyboard && keyboard->isShown());
        // Frontmost: the keyboard, just below it the overlay.
        const auto& top = window->subviews();
        ASSERT_GE(top.size(), 2u);
        EXPECT_EQ(top.back().get(), keyboard);
        EXPECT_EQ(top[top.size() - 2].get(), overlay());
        // The box sits in the space above the keyboard.
        EXPECT_LE(alert->frame().origin.y + alert->frame().size.height, 568 - UIKeyboard::kHeight);

        window->sendText("0.5x");
        EXPECT_EQ(send<Strong<NSString>>(first, "text"_sel)->str(), "0.5x");
        std::string seen;
        log->onClick = [&](UIAlertView* a, long) { seen = a->textFieldAtIndex(0)->text()->str(); };
        ASSERT_TRUE(tap("SAVE"));
        EXPECT_EQ(seen, "0.5x");
        EXPECT_FALSE(first->isFirstResponder());
        EXPECT_FALSE(keyboard->isShown());
        loop->advance(0.3);
        log->onClick = nullptr;
    }
}

// Return moves from the login field to the password field, and in the last field taps
// the first other button.
TEST_F(Alerts, ReturnInTheFieldsMovesOnThenTapsTheFirstOtherButton) {
    auto alert = UIAlertView::create("Log in", "", log, "Cancel", {"OK", "Later"});
    alert->setAlertViewStyle(UIAlertViewStyleLoginAndPasswordInput);
    alert->show();
    window->sendText("anna");
    window->sendKey("Return");
    EXPECT_TRUE(alert->textFieldAtIndex(1)->isFirstResponder());
    window->sendText("secret");
    log->calls.clear();
    window->sendKey("Return");
    ASSERT_FALSE(log->calls.empty());
    EXPECT_EQ(log->calls[0], "clicked 1 (Log in)");
    EXPECT_EQ(alert->textFieldAtIndex(0)->text()->str(), "anna");
    EXPECT_EQ(alert->textFieldAtIndex(1)->text()->str(), "secret");
    loop->advance(0.3);
    EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);
}
