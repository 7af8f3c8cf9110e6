#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

#include <SDL2/SDL.h>
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/ViewRenderer.h"
#include <cmath>
#include "platform/graphics/UIImage.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <string>
#include <vector>

using namespace objc;

namespace {

// A delegate of both kinds of text views that logs every call and refuses what it is told to.
class TextDelegate : public NSObject {
    OBJC_CLASS_DECLARE(TextDelegate)
public:
    std::vector<std::string> log;
    std::string refuse = "<none>"; // a replacement answered with no
    bool resignOnReturn = false;   // as a settings page saving on Done
    bool mayEnd = true;
    bool shouldChange(UITextView* v, NSRange r, NSString* text) {
        log.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + text->str() + "'");
        if (resignOnReturn && text->str() == "\n") send<bool>(v, sel("resignFirstResponder"));
        return text->str() != refuse;
    }
    bool shouldEnd(UITextView*) {
        log.push_back("should end");
        return mayEnd;
    }
    void didChange(UITextView* v) { log.push_back("did change '" + v->text()->str() + "'"); }
    void didEnd(UITextView*) { log.push_back("did end"); }
    bool fieldShouldChange(UITextField*, NSRange r, NSString* text) {
        log.push_back("field change " + std::to_string(r.location) + " '" + text->str() + "'");
        return text->str() != refuse;
    }
    bool fieldShouldReturn(UITextField*) {
        log.push_back("field return");
        return true;
    }
};
// Binds the C++ methods to the selectors that the views send. Text views and text fields use
// different selectors, so one delegate can serve both kinds, and the "field" prefix tells their
// entries apart in the log.
void TextDelegate::registerMethods(ClassBuilder<TextDelegate>& b) {
    b.method<&TextDelegate::shouldChange>("textView:shouldChangeTextInRange:replacementText:");
    b.method<&TextDelegate::shouldEnd>("textViewShouldEndEditing:");
    b.method<&TextDelegate::didChange>("textViewDidChange:");
    b.method<&TextDelegate::didEnd>("textViewDidEndEditing:");
    b.method<&TextDelegate::fieldShouldChange>("textField:shouldChangeCharactersInRange:replacementString:");
    b.method<&TextDelegate::fieldShouldReturn>("textFieldShouldReturn:");
}
OBJC_CLASS_DEFINE(TextDelegate, NSObject)

class TextEntry : public ::testing::Test {
protected:
    // The clock is switched to manual before the window exists, so what the window and keyboard
    // schedule runs on test time from the start.
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(100);
        window = UIWindow::create();
        window->makeKeyAndVisible();
        delegate = make<TextDelegate>();
        view = UIView::create<UITextView>(CGRectMake(0, 60, 320, 50));
        send(view, sel("setDelegate:"), static_cast<Object*>(delegate.get()));
        window->addSubview(view);
    }
    // The run loop is shared by the tests in this process. Five seconds is far longer than the
    // 0.25 s keyboard slide, so animations in progress can end before the real clock returns.
    void TearDown() override {
        loop->advance(5);
        loop->useRealClock();
    }
    // Looks the keyboard up afresh on each call. The result is null when none is up and also while
    // one is sliding away.
    UIKeyboard* keyboard() { return UIKeyboard::keyboardInWindow(window); }
    // Taps the key showing cap, in window coordinates.
    void tapKey(const char* cap) {
        // A failed ASSERT in this helper leaves the helper only. The calling test carries on with
        // the failure recorded, and the cap in the message tells which key it was.
        ASSERT_TRUE(keyboard()) << cap;
        // Layout comes first because the key's frame is read just below and must be current.
        window->layoutIfNeeded();
        UIKeyboardKey* key = keyboard()->keyWithCap(cap);
        ASSERT_TRUE(key) << cap;
        // Converting to a null view gives window coordinates, which sendTouch expects. The tap
        // lands in the middle of the key.
        CGRect f = key->convertRectToView(key->bounds(), nullptr);
        window->sendTouch(CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2), 1);
    }
    NSRunLoop* loop = nullptr;
    Strong<UIWindow> window;
    Strong<TextDelegate> delegate;
    Strong<UITextView> view;
};

} // namespace

TEST_F(TextEntry, ATapBringsTheKeyboardUpAndItsKeysType) {
    // 9 is UIKit's value for the Done return key, which is why the key is looked up as "Done" and
    // not "return" below.
    send(view, sel("setReturnKeyType:"), 9L);
    // The view covers y 60 to 110 over the full width, so this point is inside it.
    window->sendTouch(CGPointMake(100, 80), 1);
    EXPECT_TRUE(send<bool>(view, sel("isFirstResponder")));
    EXPECT_EQ(window->firstResponder().get(), view.get());
    ASSERT_TRUE(keyboard());
    EXPECT_EQ(window->subviews().back().get(), keyboard()) << "frontmost";
    // Slides up from below the screen over 0.25 s.
    EXPECT_DOUBLE_EQ(keyboard()->presentationFrame().origin.y, 568);
    // Half of the 0.25 s slide. Only the range between start and end is checked, which leaves the
    // easing curve free.
    loop->advance(0.125);
    double halfway = keyboard()->presentationFrame().origin.y;
    EXPECT_LT(halfway, 568);
    EXPECT_GT(halfway, 568 - 216);
    // 0.325 s in total, past the end of the slide. The keyboard is 216 high, so its top rests at
    // 568 - 216 = 352.
    loop->advance(0.2);
    EXPECT_EQ(keyboard()->presentationFrame(), CGRectMake(0, 352, 320, 216));
    EXPECT_TRUE(keyboard()->keyWithCap("Done"));
    EXPECT_FALSE(keyboard()->keyWithCap("return"));

    // Shift changes the caps for one letter: "T" is found after it, then "h" in lower case again.
    // "123" turns to the digits page, where "1" is typed and deleted before "2", giving "hi
    // There2".
    for (const char* cap : {"h", "i", "space", "shift", "T", "h", "e", "r", "e", "123", "1", "delete", "2"}) tapKey(cap);
    EXPECT_EQ(view->text()->str(), "hi There2");
    EXPECT_EQ(keyboard()->page(), UIKeyboard::Page::Digits);
    tapKey("ABC");
    EXPECT_TRUE(keyboard()->keyWithCap("q"));

    // A key lights up while the finger is on it.
    window->layoutIfNeeded();
    UIKeyboardKey* q = keyboard()->keyWithCap("q");
    CGRect f = q->convertRectToView(q->bounds(), nullptr);
    // Held strongly so the idle colour can still be compared after the press has changed the key's
    // background.
    Strong<UIColor> before = q->backgroundColor();
    window->touchDown(CGPointMake(f.minX() + f.size.width / 2, f.minY() + f.size.height / 2), 1);
    EXPECT_TRUE(q->pressed);
    EXPECT_NE(q->backgroundColor()->red(), before->red());
    window->touchUp(CGPointMake(f.minX() + f.size.width / 2, f.minY() + f.size.height / 2), 1);
    EXPECT_FALSE(q->pressed);
    EXPECT_EQ(view->text()->str(), "hi There2q");
}

TEST_F(TextEntry, TheDelegateSeesEveryChangeAndARefusalKeepsTheText) {
    view->setTextString("ab");
    delegate->refuse = "x";
    ASSERT_TRUE(send<bool>(view, sel("becomeFirstResponder")));
    window->sendText("c");
    window->sendText("x");
    window->sendKey("Backspace");
    EXPECT_EQ(view->text()->str(), "ab");
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"change 2,0 'c'", "did change 'abc'", "change 3,0 'x'", "change 2,1 ''",
                                                       "did change 'ab'"}));
    // A character of two UTF-16 units goes as one.
    delegate->log.clear();
    window->sendText("😀");
    window->sendKey("Backspace");
    EXPECT_EQ(delegate->log[0], "change 2,0 '😀'");
    EXPECT_EQ(delegate->log[2], "change 2,2 ''");
    EXPECT_EQ(view->text()->str(), "ab");
    // Refusing the line break keeps Return out of the text, from either keyboard.
    delegate->refuse = "\n";
    window->sendKey("Return");
    loop->advance(0.3);
    tapKey("return");
    EXPECT_EQ(view->text()->str(), "ab");
}

// As a page that saves on Done: the delegate resigns on "\n" and answers yes.
TEST_F(TextEntry, ReturnArrivesAsALineBreakFromBothKeyboards) {
    delegate->resignOnReturn = true;
    for (bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "on-screen keyboard" : "sendKey");
        view->setTextString("Say @Title");
        delegate->log.clear();
        window->sendTouch(CGPointMake(100, 80), 1);
        loop->advance(0.3);
        if (onScreen) tapKey("return");
        else window->sendKey("Return");
        EXPECT_EQ(delegate->log,
                  (std::vector<std::string>{"change 10,0 '\n'", "should end", "did end", "did change 'Say @Title\n'"}));
        EXPECT_FALSE(send<bool>(view, sel("isFirstResponder")));
        EXPECT_FALSE(window->firstResponder());
        EXPECT_FALSE(keyboard()) << "going down";
        loop->advance(0.3);
        EXPECT_TRUE(window->subviews().back().get() == view.get()) << "the keyboard is gone";
    }
    // With no first responder, Return goes to the window's key handler.
    std::string key;
    window->setKeyHandler([&](const std::string& k) { key = k; });
    window->sendKey("Return");
    EXPECT_EQ(key, "Return");
}

TEST_F(TextEntry, ADragInTheViewDismissesTheKeyboardWithoutReturn) {
    // 1 is UIKit's dismiss-on-drag mode; 0, used further down, is none.
    send(view, sel("setKeyboardDismissMode:"), 1L);
    view->setTextString("draft");
    window->sendTouch(CGPointMake(100, 80), 1);
    loop->advance(0.3);
    window->sendText(" edit");
    // Drops the entries from typing " edit", so what remains comes from the drag alone.
    delegate->log.clear();
    // Starts and ends inside the view, which spans y 60 to 110. No "change" entry is expected, so
    // dismissing this way puts no line break in the text.
    window->sendDrag(CGPointMake(100, 70), CGPointMake(100, 105), 4);
    EXPECT_FALSE(send<bool>(view, sel("isFirstResponder")));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"should end", "did end"}));
    EXPECT_EQ(view->text()->str(), "draft edit");
    loop->advance(0.3);
    EXPECT_FALSE(UIKeyboard::keyboardInWindow(window));

    // Without the mode a drag leaves the keyboard up; a delegate may also refuse to end.
    send(view, sel("setKeyboardDismissMode:"), 0L);
    window->sendTouch(CGPointMake(100, 80), 1);
    window->sendDrag(CGPointMake(100, 70), CGPointMake(100, 105), 4);
    EXPECT_TRUE(send<bool>(view, sel("isFirstResponder")));
    // A refusal makes resignFirstResponder answer false and leaves both the first responder and
    // the keyboard in place.
    delegate->mayEnd = false;
    EXPECT_FALSE(send<bool>(view, sel("resignFirstResponder")));
    EXPECT_TRUE(keyboard());
    delegate->mayEnd = true;
}

TEST_F(TextEntry, LongTextScrollsToKeepTheCaretInView) {
    ASSERT_TRUE(send<bool>(view, sel("becomeFirstResponder")));
    // Eight line breaks and a last word make nine lines, more than the 50 points of the view can
    // show.
    for (int i = 0; i < 8; ++i) window->sendText("line\n");
    window->sendText("last");
    window->layoutIfNeeded();
    EXPECT_GT(view->contentSize().height, 50);
    // The caret is given in content coordinates, so the visible band runs from the scroll offset
    // to the offset plus the view's height of 50.
    CGRect caret = view->caretRect();
    double top = view->contentOffset().y;
    EXPECT_GT(top, 0);
    EXPECT_GE(caret.minY(), top);
    EXPECT_LE(caret.maxY(), top + 50);
}

TEST(EditableText, EditsKeepTheTextAndItsLengthInStep) {
    struct Case {
        std::string start;
        NSRange range;
        std::string replacement;
        std::string result;
    };
    const Case cases[] = {
        {"abc", {3, 0}, "d", "abcd"},         // typing at the end
        {"ab\u00e9", {2, 1}, "", "ab"},       // deleting a two-byte character
        {"a\U0001F600", {1, 2}, "", "a"},     // a surrogate pair is one character
        {"a\U0001F600b", {1, 2}, "x", "axb"}, // replacing inside
        {"abc", {1, 0}, "\u00e9\u00e9", "a\u00e9\u00e9bc"},
        {"abc", {7, 4}, "!", "abc!"}, // past the end: clamped
        {"", {0, 0}, "", ""},
    };
    for (const auto& c : cases) {
        uikit::EditableText t;
        Strong<NSString> start = NSString::string(c.start);
        t.set(start.get());
        EXPECT_TRUE(t.equals(start.get()));
        uint64_t before = t.revision();
        t.replace(c.range, c.replacement);
        EXPECT_EQ(t.utf8(), c.result) << c.start;
        EXPECT_EQ(t.length(), NSString::string(c.result)->length()) << c.start;
        Strong<NSString> shown = t.string();
        EXPECT_EQ(shown->str(), c.result);
        EXPECT_EQ(shown->length(), t.length());
        EXPECT_EQ(t.string().get(), shown.get()) << "shared until the next change";
        EXPECT_GT(t.revision(), before);
    }
    uikit::EditableText t;
    t.set(NSString::string("x\U0001F600").get());
    EXPECT_EQ(t.lastCharacter(), (NSRange{1, 2}));
}

// A long text laid out piece by piece as it is typed and deleted comes out as the whole
// text laid out at once: as tall, with the caret after its last line.
TEST_F(TextEntry, LongTextsLayOutAsTheWholeText) {
    auto big = UIView::create<UITextView>(CGRectMake(0, 0, 320, 200));
    window->addSubview(big);
    ASSERT_TRUE(send<bool>(big, sel("becomeFirstResponder")));
    const double width = 320 - 2 * UITextView::kInsetSide;
    std::string typed;
    auto check = [&](const char* when, bool edited = true) {
        window->layoutIfNeeded();
        Strong<UIFont> font = big->font();
        double whole = Canvas::measureText(typed, font.get(), width, 0).height;
        double line = Canvas::measureText("X", font.get(), 0, 1).height;
        EXPECT_EQ(big->text()->str(), typed) << when;
        EXPECT_NEAR(big->contentSize().height, std::ceil(whole + 2 * UITextView::kInsetTop), line) << when;
        CGRect caret = big->caretRect();
        EXPECT_NEAR(caret.maxY(), UITextView::kInsetTop + whole, line) << when;
        if (edited) { EXPECT_LE(caret.maxY() + UITextView::kInsetTop, big->contentOffset().y + 200 + 0.5) << "in view " << when; }
    };
    std::string source;
    for (int i = 0; source.size() < 5 * UITextView::kPieceBytes; ++i) {
        source += i % 7 == 6 ? "paragraph\n" : "some words of text ";
        if (i == 40) source += std::string(400, 'W') + " "; // a word over several lines
    }
    for (size_t i = 0; i < source.size(); ++i) {
        window->sendText(source.substr(i, 1));
        typed += source[i];
        if (i % 700 == 0) window->layoutIfNeeded();
    }
    check("typed");
    for (int i = 0; i < 3000; ++i) {
        window->sendKey("Backspace");
        typed.pop_back();
        if (i % 500 == 0) window->layoutIfNeeded();
    }
    check("deleted back");
    big->setTextString(source.substr(1000));
    typed = source.substr(1000);
    check("set anew", false);
    window->sendText("\nend");
    typed += "\nend";
    check("typed on");
    auto shot = uikit::renderViewToImage(big.get(), 1);
    ASSERT_TRUE(shot);
}

TEST_F(TextEntry, LongTextInAFieldShowsItsEndWhileEditing) {
    auto field = UIView::create<UITextField>(CGRectMake(10, 300, 200, 30));
    window->addSubview(field);
    ASSERT_TRUE(send<bool>(field, sel("becomeFirstResponder")));
    std::string typed(3 * UITextField::kShownBytes, 'a');
    for (size_t i = 0; i < typed.size(); i += 64) window->sendText(typed.substr(i, 64));
    window->sendText("\u00e9nd");
    typed += "\u00e9nd";
    EXPECT_EQ(field->text()->str(), typed);
    EXPECT_EQ(field->text()->length(), typed.size() - 1);
    CGRect caret = field->caretRect();
    EXPECT_GT(caret.minX(), 150) << "the end, where the caret is, in view";
    EXPECT_LE(caret.maxX(), 200);
    window->sendKey("Backspace");
    EXPECT_EQ(field->text()->str(), typed.substr(0, typed.size() - 1));
    ASSERT_TRUE(uikit::renderViewToImage(field.get(), 1));
}

TEST_F(TextEntry, TheCaretBlinksWhileEditing) {
    ASSERT_TRUE(send<bool>(view, sel("becomeFirstResponder")));
    EXPECT_TRUE(view->isCaretVisible());
    loop->advance(0.51);
    EXPECT_FALSE(view->isCaretVisible());
    loop->advance(0.5);
    EXPECT_TRUE(view->isCaretVisible());
    loop->advance(0.3);
    window->sendText("a"); // typing shows it at once, for a full half second
    loop->advance(0.45);
    EXPECT_TRUE(view->isCaretVisible());
    send<bool>(view, sel("resignFirstResponder"));
    EXPECT_FALSE(view->isCaretVisible());
}

TEST_F(TextEntry, TextFieldsEditThroughTheirDelegateAndHandOverTheKeyboard) {
    auto field = UIView::create<UITextField>(CGRectMake(20, 200, 200, 30));
    send(field, sel("setDelegate:"), static_cast<Object*>(delegate.get()));
    send(field, sel("setKeyboardAppearance:"), 1L);
    window->addSubview(field);
    window->sendTouch(CGPointMake(50, 215), 1);
    ASSERT_TRUE(send<bool>(field, sel("isFirstResponder")));
    ASSERT_TRUE(keyboard());
    EXPECT_EQ(keyboard()->traits().keyboardAppearance, 1);
    EXPECT_TRUE(keyboard()->keyWithCap("return"));
    delegate->refuse = "!";
    window->sendText("#ff0");
    window->sendText("!");
    window->sendText("0aa");
    window->sendKey("Return"); // the field keeps Return to itself
    EXPECT_EQ(field->text()->str(), "#ff00aa");
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"field change 0 '#ff0'", "field change 4 '!'", "field change 4 '0aa'", "field return"}));
    EXPECT_EQ(send<Strong<NSString>>(field, sel("text"))->length(), 7u);

    // Tapping the text view moves the first responder; the keyboard stays up, restyled.
    window->sendTouch(CGPointMake(100, 80), 1);
    EXPECT_FALSE(send<bool>(field, sel("isFirstResponder")));
    EXPECT_TRUE(send<bool>(view, sel("isFirstResponder")));
    ASSERT_TRUE(keyboard());
    EXPECT_EQ(keyboard()->traits().keyboardAppearance, 0);
    window->sendText("z");
    EXPECT_EQ(field->text()->str(), "#ff00aa");
    EXPECT_EQ(view->text()->str(), "z");

    // Secure entry shows bullets; the text stays as typed.
    send(field, sel("setSecureTextEntry:"), true);
    EXPECT_EQ(field->text()->str(), "#ff00aa");
}

// An alert's field, say, goes away with its box while editing: typing reaches nothing and
// the keyboard goes down.
TEST_F(TextEntry, AFirstResponderThatLeavesTheWindowLetsTheKeyboardGo) {
    // The field sits one level down, so it leaves the window through its parent and is never
    // removed itself.
    auto box = UIView::create(CGRectMake(20, 200, 280, 100));
    auto field = UIView::create<UITextField>(CGRectMake(10, 50, 260, 30));
    box->addSubview(field);
    window->addSubview(box);
    ASSERT_TRUE(send<bool>(field, sel("becomeFirstResponder")));
    loop->advance(0.3);
    box->removeFromSuperview();
    // sendText reports whether something took the text. False here means the detached field is no
    // longer a target, and its text stays empty.
    EXPECT_FALSE(window->sendText("lost"));
    EXPECT_EQ(field->text()->str(), "");
    EXPECT_FALSE(send<bool>(field, sel("isFirstResponder")));
    EXPECT_FALSE(window->firstResponder());
    EXPECT_FALSE(keyboard());
    // A freed one likewise, found at the next frame.
    ASSERT_TRUE(send<bool>(view, sel("becomeFirstResponder")));
    loop->advance(0.3);
    view->removeFromSuperview();
    // Drops the fixture's own reference after the superview's has gone. The window must then
    // notice that its first responder no longer exists, which it does when rendering a frame.
    view = nullptr;
    window->renderFrame();
    EXPECT_FALSE(keyboard());
}

// The computer's keyboard in window mode: SDL text input and Return, through the same path.
TEST(PhysicalKeyboard, SDLTextAndReturnReachTheFirstResponder) {
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    std::optional<std::string> display = saved("DISPLAY"), driver = saved("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("DISPLAY", ":parlume-test", 1);
    UIWindow::setDisplayMode(UIWindow::DisplayMode::Window);
    NSRunLoop::mainRunLoop()->useManualClock(100);
    bool onScreen = false;
    [&] {
        auto window = UIWindow::create();
        window->makeKeyAndVisible();
        onScreen = window->isOnScreen();
        if (!onScreen) return;
        auto delegate = make<TextDelegate>();
        auto view = UIView::create<UITextView>(CGRectMake(0, 60, 320, 50));
        send(view, sel("setDelegate:"), static_cast<Object*>(delegate.get()));
        window->addSubview(view);
        ASSERT_TRUE(send<bool>(view, sel("becomeFirstResponder")));
        window->runLoopPass(); // turns text input on
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::snprintf(text.text.text, sizeof text.text.text, "%s", "hé");
        SDL_PushEvent(&text);
        SDL_Event letter{}; // the key press behind the text is not a key for the window
        letter.type = SDL_KEYDOWN;
        letter.key.keysym.sym = SDLK_l;
        SDL_PushEvent(&letter);
        SDL_Event ret{};
        ret.type = SDL_KEYDOWN;
        ret.key.keysym.sym = SDLK_RETURN;
        SDL_PushEvent(&ret);
        std::string handled;
        window->setKeyHandler([&](const std::string& k) { handled += k; });
        window->runLoopPass();
        EXPECT_EQ(view->text()->str(), "hé\n");
        EXPECT_EQ(delegate->log.front(), "change 0,0 'hé'");
        EXPECT_EQ(handled, "");
    }();
    UIWindow::setDisplayMode(UIWindow::DisplayMode::Offscreen);
    NSRunLoop::mainRunLoop()->useRealClock();
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    restore("DISPLAY", display);
    restore("SDL_VIDEODRIVER", driver);
    if (!onScreen) GTEST_SKIP() << "no SDL dummy video driver";
}
