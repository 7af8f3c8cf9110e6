#pragma once
// A one-line editable text. A tap makes it first responder: the keyboard comes up, a
// blinking caret stands at the end of the text, and typed text is appended there. Every
// change is first offered to the delegate ("textField:shouldChangeCharactersInRange:
// replacementString:") and made only when it answers yes; Return asks
// "textFieldShouldReturn:" and, when that answers yes and something listens for
// editing-did-end-on-exit, sends that and resigns. Text wider than the field scrolls so
// the caret stays in view while editing. Secure entry shows bullets.
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITextInput.h"

class NSString;
class UIColor;
class UIFont;

enum UITextBorderStyle : long {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

class UITextField : public UIControl {
    OBJC_CLASS_DECLARE(UITextField)
public:
    UITextField();
    ~UITextField() override;
    using UIView::create;

    // "text", "setText:" (null stores the empty text; no delegate call), "placeholder",
    // "setPlaceholder:", "font", "setFont:", "textColor", "setTextColor:",
    // "textAlignment", "setTextAlignment:", "borderStyle", "setBorderStyle:",
    // "isSecureTextEntry", "setSecureTextEntry:", "delegate", "setDelegate:" (not retained).
    objc::Strong<NSString> text();
    void setText(NSString* text);
    void setTextString(std::string_view utf8);
    objc::Strong<NSString> placeholder();
    void setPlaceholder(NSString* placeholder);
    objc::Strong<UIFont> font();
    void setFont(UIFont* font);
    objc::Strong<UIColor> textColor();
    void setTextColor(UIColor* color);
    long textAlignment();
    void setTextAlignment(long alignment);
    long borderStyle();
    void setBorderStyle(long style);
    bool isSecureTextEntry();
    void setSecureTextEntry(bool secure);
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

    // Keyboard traits ("keyboardType", "setKeyboardType:", "keyboardAppearance",
    // "setKeyboardAppearance:", "returnKeyType", "setReturnKeyType:").
    long keyboardType();
    void setKeyboardType(long type);
    long keyboardAppearance();
    void setKeyboardAppearance(long appearance);
    long returnKeyType();
    void setReturnKeyType(long type);

    // First responder ("canBecomeFirstResponder", "becomeFirstResponder",
    // "resignFirstResponder", "isFirstResponder", "isEditing"). Becoming asks
    // "textFieldShouldBeginEditing:", needs a window, then sends editing-did-begin and
    // "textFieldDidBeginEditing:"; resigning asks "textFieldShouldEndEditing:", then sends
    // editing-did-end and "textFieldDidEndEditing:". A field that is not first responder
    // resigns with true.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder();
    bool isEditing();

    // Typing ("insertText:", "deleteBackward", "hasText"): the keyboard's edits at the
    // caret, through the delegate; "\n" is the Return key.
    void insertText(NSString* text);
    void deleteBackward();
    bool hasText();

    // Where the text is drawn inside the bounds; the caret, when it shows, in bounds coordinates.
    CGRect textRect();
    CGRect caretRect();
    bool isCaretVisible() const { return caret_.visible(); }

    void touchesEnded(UITouch& touch) override;
    void draw(Canvas& canvas) override;

    // A text longer than this shows only its end while editing (where the caret is) and its
    // start otherwise: more never fits the field, and laying it out would cost as it grows.
    static constexpr size_t kShownBytes = 2048;

private:
    void replace(NSRange range, std::string_view replacement);
    std::string shownText() const;
    double shownWidth(); // of shownText(), kept until it changes
    double textOffset(); // how far the text is moved left to keep the caret in view

    uikit::EditableText text_;                        // what was typed
    double shownWidth_ = 0;                           // shownText()'s width, while the key below holds
    uint64_t widthRevision_ = ~uint64_t{0};           // text_.revision() it was measured at
    const UIFont* widthFont_ = nullptr;               // the font it was measured with
    bool widthEditing_ = false, widthSecure_ = false; // editing_ and secure_ then
    objc::Strong<NSString> placeholder_;              // shown in grey while the text is empty
    objc::Strong<UIFont> font_;                       // never null
    objc::Strong<UIColor> textColor_;                 // never null
    long alignment_ = 0;                              // an NSTextAlignment
    long borderStyle_ = UITextBorderStyleNone;        // a UITextBorderStyle
    bool secure_ = false;                             // shows bullets
    objc::Weak<objc::Object> delegate_;               // asked about every change
    uikit::TextInputTraits traits_;                   // for the keyboard
    bool editing_ = false;                            // first responder
    uikit::CaretBlink caret_{this};                   // the blinking caret while editing
};
