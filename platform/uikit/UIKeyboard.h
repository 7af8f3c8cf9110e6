#pragma once
// The on-screen keyboard: a 216-point panel at the bottom of the window that slides up
// over 0.25 s when a view that takes text becomes first responder and down when it
// resigns. Three pages (letters with a one-shot shift, caps lock by a double tap on it;
// digits and punctuation; symbols), space, backspace and a return key labelled by the
// return key type ("Done" for UIReturnKeyDone, "return" otherwise); light and dark looks.
// A key highlights while the finger is on it and types when the finger lifts on it, into
// the window's first responder through the window's own text entry (UIWindow::sendText,
// sendKey "Return" and "Backspace"), the path every keyboard takes.
//
// Each key is a subview showing its cap as "text" ("q", "Q", "shift", "123", "ABC",
// "#+=", "space", "delete", "return" or "Done"). While shown, the keyboard is the
// frontmost view of its window.
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextInput.h"

#include <string>
#include <vector>

class UIWindow;

// One key: its cap as text, highlighted while pressed.
class UIKeyboardKey : public UILabel {
    OBJC_CLASS_DECLARE(UIKeyboardKey)
public:
    UIKeyboardKey();
    ~UIKeyboardKey() override;
    enum class Kind {
        Character,
        Shift,
        Backspace,
        Page,
        Space,
        Return
    };
    Kind kind = Kind::Character; // what a tap does
    std::string output;          // typed text (Character) or the page it opens (Page)
    bool pressed = false;        // a finger is on it
};

class UIKeyboard : public UIView {
    OBJC_CLASS_DECLARE(UIKeyboard)
public:
    UIKeyboard();
    ~UIKeyboard() override;

    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    enum class Page {
        Letters,
        Digits,
        Symbols
    };

    // Brings the keyboard up in window with the traits (at once restyled when it is up).
    static void showInWindow(UIWindow* window, const uikit::TextInputTraits& traits);
    // Slides the window's keyboard down and removes it; nothing when none is up.
    static void hideInWindow(UIWindow* window);
    // The window's keyboard while it is up or coming up; null otherwise.
    static UIKeyboard* keyboardInWindow(UIWindow* window);

    // "isShown": up or sliding up (not going away).
    bool isShown() const { return shown_; }
    Page page() const { return page_; }
    bool isShifted() const { return shifted_; }
    // The key showing cap, or null.
    UIKeyboardKey* keyWithCap(std::string_view cap) const;
    const uikit::TextInputTraits& traits() const { return traits_; }

    void layoutSubviews();
    void touchesBegan(UITouch& touch) override;
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void touchesCancelled(UITouch& touch) override;

private:
    void setTraits(const uikit::TextInputTraits& traits);
    void rebuildKeys();
    void restyle();
    void press(UIKeyboardKey* key);
    void activate(UIKeyboardKey* key, long tapCount);
    UIKeyboardKey* keyAt(CGPoint p) const;
    CGRect frameShown() const;
    CGRect frameHidden() const;

    uikit::TextInputTraits traits_;                 // of the view typed into
    std::vector<objc::Strong<UIKeyboardKey>> keys_; // also subviews, in rows
    objc::Weak<UIKeyboardKey> pressed_;             // the key under the finger
    Page page_ = Page::Letters;                     // the keys shown
    bool shifted_ = false;                          // the next letter is a capital
    bool capsLock_ = false;                         // every letter is a capital
    bool shown_ = false;                            // up or coming up
};
