#pragma once
// What the views that take text share: their keyboard traits, the edits the keyboard makes
// (UTF-16 ranges over UTF-8 text), and the blinking caret.
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSTimer.h"
#include "platform/objc/Runtime.h"

#include <functional>
#include <string>
#include <string_view>

class UIView;

enum UIKeyboardType : long { UIKeyboardTypeDefault = 0, UIKeyboardTypeASCIICapable = 1, UIKeyboardTypeNumberPad = 4 };
enum UIKeyboardAppearance : long { UIKeyboardAppearanceDefault = 0, UIKeyboardAppearanceDark = 1, UIKeyboardAppearanceLight = 2 };
enum UIReturnKeyType : long { UIReturnKeyDefault = 0, UIReturnKeyGo = 1, UIReturnKeyDone = 9 };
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

// A caret that shows for half a second and hides for half a second while running, and
// asks its view to redraw at each change.
class CaretBlink {
public:
    explicit CaretBlink(UIView* owner) : owner_(owner) {}
    ~CaretBlink();
    CaretBlink(const CaretBlink&) = delete;
    CaretBlink& operator=(const CaretBlink&) = delete;
    void start();        // visible now, blinking from here
    void stop();         // hidden
    void restart();      // visible again after an edit, while running
    bool visible() const { return running_ && visible_; }
    bool running() const { return running_; }
    static constexpr double kPeriod = 0.5;

private:
    UIView* owner_;                  // the view drawing the caret; owns this object
    objc::Strong<NSTimer> timer_;    // toggles visible_
    bool running_ = false;           // the view is being edited
    bool visible_ = false;           // the caret shows in this half period
};

} // namespace uikit
