#pragma once
// A scrolling, wrapping, editable text. A tap on an editable text view makes it first
// responder: the keyboard comes up and a blinking caret stands at the end of the text,
// where typed text goes. Every change, Return as "\n" included, is first offered to the
// delegate ("textView:shouldChangeTextInRange:replacementText:") and made only when it
// answers yes, then reported ("textViewDidChange:"). Text taller than the view scrolls,
// and editing keeps the caret in view. With the keyboard dismiss mode on drag, a drag
// that begins in the view resigns first responder (asking "textViewShouldEndEditing:"),
// so editing ends without Return.
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextInput.h"

#include <string>
#include <vector>

class NSString;
class UIColor;
class UIFont;

class UITextView : public UIScrollView {
    OBJC_CLASS_DECLARE(UITextView)
public:
    UITextView();
    ~UITextView() override;
    using UIView::create;

    // Room between the bounds and the text: 8 points above and below, 5 at the sides.
    static constexpr double kInsetTop = 8;
    static constexpr double kInsetSide = 5;

    // "initWithFrame:": white background, clipping, vertical bounce.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // "text", "setText:" (null stores the empty text; no delegate call), "font", "setFont:",
    // "textColor", "setTextColor:", "textAlignment", "setTextAlignment:", "isEditable",
    // "setEditable:", "isSelectable", "setSelectable:", "placeholder", "setPlaceholder:"
    // (grey text shown while the text is empty). The delegate is the scroll view's.
    objc::Strong<NSString> text();
    void setText(NSString* text);
    void setTextString(std::string_view utf8);
    objc::Strong<UIFont> font();
    void setFont(UIFont* font);
    objc::Strong<UIColor> textColor();
    void setTextColor(UIColor* color);
    long textAlignment();
    void setTextAlignment(long alignment);
    bool isEditable();
    void setEditable(bool editable);
    bool isSelectable();
    void setSelectable(bool selectable);
    objc::Strong<NSString> placeholder();
    void setPlaceholder(NSString* placeholder);

    // Keyboard traits ("keyboardType", "setKeyboardType:", "keyboardAppearance",
    // "setKeyboardAppearance:", "returnKeyType", "setReturnKeyType:",
    // "keyboardDismissMode", "setKeyboardDismissMode:").
    long keyboardType();
    void setKeyboardType(long type);
    long keyboardAppearance();
    void setKeyboardAppearance(long appearance);
    long returnKeyType();
    void setReturnKeyType(long type);
    long keyboardDismissMode();
    void setKeyboardDismissMode(long mode);

    // First responder ("canBecomeFirstResponder", "becomeFirstResponder",
    // "resignFirstResponder", "isFirstResponder"). Becoming asks
    // "textViewShouldBeginEditing:", needs a window and an editable view, then sends
    // "textViewDidBeginEditing:"; resigning asks "textViewShouldEndEditing:", then hides
    // the keyboard and sends "textViewDidEndEditing:". A view that is not first responder
    // resigns with true.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder();

    // Typing ("insertText:", "deleteBackward", "hasText"), at the caret, through the delegate.
    void insertText(NSString* text);
    void deleteBackward();
    bool hasText();

    // The caret in content coordinates (where it stands, shown or not); true while it shows.
    CGRect caretRect();
    bool isCaretVisible() const { return caret_.visible(); }

    // "layoutSubviews": the content size follows the text.
    void layoutSubviews();
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void draw(Canvas& canvas) override;

    // The text laid out in pieces of whole lines, so that an edit lays out again only from
    // the piece it falls in: typing at the end lays out the last piece or two, however
    // long the text. Layout waits for layoutSubviews or drawing, not for each keystroke.
    static constexpr size_t kPieceBytes = 2048;

private:
    struct Piece {
        size_t start, end;   // bytes of the text
        double top, height;  // points, from the top of the first line
        size_t firstLineEnd; // where its second line starts (end when it has one line)
    };
    void replace(NSRange range, std::string_view replacement);
    double textWidth();
    void updateContentSize();
    void scrollToCaret();
    void layOutText();
    double textHeight();

    uikit::EditableText text_;                               // what was typed
    std::vector<Piece> pieces_;                              // text_ laid out, in order, covering it
    std::string laidText_;                                   // the text pieces_ were made for
    uint64_t laidRevision_ = ~uint64_t{0};                   // text_.revision() of laidText_
    double laidWidth_ = -1;                                  // the width they were made for
    const UIFont* laidFont_ = nullptr;                       // the font they were made with
    bool scrollPending_ = false;                             // an edit while editing: the caret comes into view
    objc::Strong<NSString> placeholder_;                     // shown while the text is empty
    objc::Strong<UIFont> font_;                              // never null
    objc::Strong<UIColor> textColor_;                        // never null
    long alignment_ = 0;                                     // an NSTextAlignment
    bool editable_ = true;                                   // a tap starts editing
    bool selectable_ = true;                                 // kept for callers; selection is not drawn
    uikit::TextInputTraits traits_;                          // for the keyboard
    long dismissMode_ = UIScrollViewKeyboardDismissModeNone; // a UIScrollViewKeyboardDismissMode
    bool editing_ = false;                                   // first responder
    uikit::CaretBlink caret_{this};                          // the blinking caret while editing
};
