#pragma once
// What the views that take text share: their keyboard traits, the edits the keyboard makes
// (UTF-16 ranges over UTF-8 text), and the blinking caret.
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSTimer.h"
#include "platform/objc/Runtime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class NSString;
class UIColor;
class UIView;
class UIWindow;
enum class TextAlignment;

enum UIKeyboardType : long {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumberPad = 4
};
enum UIKeyboardAppearance : long {
    UIKeyboardAppearanceDefault = 0,
    UIKeyboardAppearanceDark = 1,
    UIKeyboardAppearanceLight = 2
};
enum UIReturnKeyType : long {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyDone = 9
};
enum UIScrollViewKeyboardDismissMode : long {
    UIScrollViewKeyboardDismissModeNone = 0,
    UIScrollViewKeyboardDismissModeOnDrag = 1,
    UIScrollViewKeyboardDismissModeInteractive = 2,
};

namespace uikit {

// How the keyboard for a view looks.
struct TextInputTraits {
    long keyboardType = UIKeyboardTypeDefault;             // a UIKeyboardType
    long keyboardAppearance = UIKeyboardAppearanceDefault; // a UIKeyboardAppearance
    long returnKeyType = UIReturnKeyDefault;               // a UIReturnKeyType
};

// The UTF-16 range of the last character of text (a surrogate pair counts as one
// character); empty at the end for an empty text.
NSRange rangeOfLastCharacter(std::string_view utf8);
// text with the UTF-16 range replaced (the range clamped to the text).
std::string replacingRange(std::string_view utf8, NSRange range, std::string_view replacement);

// The text of a view that takes typing: UTF-8 with its UTF-16 length, edited in place, so
// that typing or deleting at the end costs the same at any length. The NSString the view
// hands out is made when asked for and shared until the next change.
class EditableText {
public:
    EditableText() = default;
    const std::string& utf8() const { return text_; }
    size_t length() const { return length_; } // UTF-16 units
    objc::Strong<NSString> string();
    void set(const NSString* text); // null: the empty text
    bool equals(const NSString* text) const;
    // Replaces the UTF-16 range (clamped to the text).
    void replace(NSRange range, std::string_view replacement);
    // The range of the last character, as rangeOfLastCharacter gives it.
    NSRange lastCharacter() const;
    // How many edits were made: layouts made for one count stand while it holds.
    uint64_t revision() const { return revision_; }

private:
    std::string text_;              // the text
    size_t length_ = 0;             // its UTF-16 units
    objc::Strong<NSString> string_; // made from text_ since the last change, or null
    uint64_t revision_ = 0;         // bumped by every change
};

// The delegate's answer about sender, or yes when it has no such method.
template <class Sender>
bool delegateAllows(objc::Object* delegate, objc::SEL sel, Sender* sender) {
    if (!delegate || !objc::respondsToSelector(delegate, sel)) return true;
    return objc::send<bool>(delegate, sel, sender);
}
// Tells the delegate about sender, when it has the method.
template <class Sender>
void tellDelegate(objc::Object* delegate, objc::SEL sel, Sender* sender) {
    if (delegate && objc::respondsToSelector(delegate, sel)) objc::send(delegate, sel, sender);
}

// The end of editing for view in its window: no longer first responder there, and the
// keyboard hidden unless another view has already taken over as first responder.
void endEditingInWindow(UIWindow* window, UIView* view);

// How the canvas aligns text for an NSTextAlignment.
TextAlignment canvasAlignment(long alignment);

// A caret that shows for half a second and hides for half a second while running, and
// asks its view to redraw at each change.
class CaretBlink {
public:
    explicit CaretBlink(UIView* owner) : owner_(owner) {}
    ~CaretBlink();
    CaretBlink(const CaretBlink&) = delete;
    CaretBlink& operator=(const CaretBlink&) = delete;
    void start();   // visible now, blinking from here
    void stop();    // hidden
    void restart(); // visible again after an edit, while running
    bool visible() const { return running_ && visible_; }
    bool running() const { return running_; }
    static constexpr double kPeriod = 0.5;
    static constexpr double kWidth = 2;   // points
    static objc::Strong<UIColor> color(); // the system's tint

private:
    UIView* owner_;               // the view drawing the caret; owns this object
    objc::Strong<NSTimer> timer_; // toggles visible_
    bool running_ = false;        // the view is being edited
    bool visible_ = false;        // the caret shows in this half period
};

} // namespace uikit
