/*
 * Edits and draws a wrapping text whose caret stands at its end. Keyboard input enters through
 * insertText and deleteBackward and meets in replace, which asks the delegate, stores a new
 * string, brings the content size up to date, scrolls and reports the change. Text set from code
 * skips the delegate and leaves the size to the next layout pass. The editing flag goes with the
 * window's first responder, the keyboard and the caret, so becoming and resigning change them
 * together in a fixed order.
 */
#include "UITextView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kCaretWidth = uikit::CaretBlink::kWidth;
} // namespace

using uikit::canvasAlignment;
using uikit::delegateAllows;
using uikit::tellDelegate;

// Sends such as the "resignFirstResponder" in setEditable find their method by these strings, so
// each must match its selector exactly, with one colon per argument.
void UITextView::registerMethods(objc::ClassBuilder<UITextView>& b) {
    b.method<&UITextView::initWithFrame>("initWithFrame:");
    b.method<&UITextView::text>("text");
    b.method<&UITextView::setText>("setText:");
    b.method<&UITextView::font>("font");
    b.method<&UITextView::setFont>("setFont:");
    b.method<&UITextView::textColor>("textColor");
    b.method<&UITextView::setTextColor>("setTextColor:");
    b.method<&UITextView::textAlignment>("textAlignment");
    b.method<&UITextView::setTextAlignment>("setTextAlignment:");
    b.method<&UITextView::isEditable>("isEditable");
    b.method<&UITextView::setEditable>("setEditable:");
    b.method<&UITextView::isSelectable>("isSelectable");
    b.method<&UITextView::setSelectable>("setSelectable:");
    b.method<&UITextView::placeholder>("placeholder");
    b.method<&UITextView::setPlaceholder>("setPlaceholder:");
    b.method<&UITextView::keyboardType>("keyboardType");
    b.method<&UITextView::setKeyboardType>("setKeyboardType:");
    b.method<&UITextView::keyboardAppearance>("keyboardAppearance");
    b.method<&UITextView::setKeyboardAppearance>("setKeyboardAppearance:");
    b.method<&UITextView::returnKeyType>("returnKeyType");
    b.method<&UITextView::setReturnKeyType>("setReturnKeyType:");
    b.method<&UITextView::keyboardDismissMode>("keyboardDismissMode");
    b.method<&UITextView::setKeyboardDismissMode>("setKeyboardDismissMode:");
    b.method<&UITextView::canBecomeFirstResponder>("canBecomeFirstResponder");
    b.method<&UITextView::becomeFirstResponder>("becomeFirstResponder");
    b.method<&UITextView::resignFirstResponder>("resignFirstResponder");
    b.method<&UITextView::isFirstResponder>("isFirstResponder");
    b.method<&UITextView::insertText>("insertText:");
    b.method<&UITextView::deleteBackward>("deleteBackward");
    b.method<&UITextView::hasText>("hasText");
    b.method<&UITextView::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(UITextView, UIScrollView)

UITextView::UITextView()
    : text_(NSString::string("")), font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::blackColor()) {}

UITextView::~UITextView() {
    // Only the window's record of this view is cleared. resignFirstResponder would call the
    // delegate and take a strong reference to an object already being destroyed.
    if (editing_)
        if (UIWindow* w = window()) w->clearFirstResponder(this);
}

Strong<objc::Object> UITextView::initWithFrame(CGRect frame) {
    auto r = objc::sendSuper<Strong<objc::Object>>(this, UITextView::classObject(), "initWithFrame:"_sel, frame);
    // The superclass may answer with another object or null; the settings below are for this one
    // alone.
    if (r.get() != this) return r;
    setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(false);
    return r;
}

// Properties.

Strong<NSString> UITextView::text() { return text_; }
void UITextView::setText(NSString* text) {
    Strong<NSString> t = text ? Strong<NSString>(text) : NSString::string("");
    // Equal text leaves the caret's blink and the layout undisturbed.
    if (t->isEqualToString(text_.get())) return;
    text_ = t;
    // Has an effect only while editing; otherwise the caret stays hidden.
    caret_.restart();
    setNeedsLayout();
    setNeedsDisplay();
}
void UITextView::setTextString(std::string_view utf8) { setText(NSString::string(utf8)); }

Strong<UIFont> UITextView::font() { return font_; }
void UITextView::setFont(UIFont* font) {
    Strong<UIFont> f = font ? Strong<UIFont>(font) : UIFont::systemFontOfSize(12);
    // Compares identity, not value: an equal font in another object still causes a new layout.
    if (f.get() == font_.get()) return;
    font_ = f;
    setNeedsLayout();
    setNeedsDisplay();
}

Strong<UIColor> UITextView::textColor() { return textColor_; }
void UITextView::setTextColor(UIColor* color) {
    Strong<UIColor> c = color ? Strong<UIColor>(color) : UIColor::blackColor();
    if (c.get() == textColor_.get()) return;
    textColor_ = c;
    setNeedsDisplay();
}

long UITextView::textAlignment() { return alignment_; }
void UITextView::setTextAlignment(long alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsDisplay();
}

bool UITextView::isEditable() { return editable_; }
void UITextView::setEditable(bool editable) {
    if (editable == editable_) return;
    editable_ = editable;
    // The flag is already false here, so a delegate asked about the end of editing sees the view
    // as not editable. The send goes by selector so that a subclass's override takes part.
    if (!editable && editing_) objc::send<bool>(this, "resignFirstResponder"_sel);
}
bool UITextView::isSelectable() { return selectable_; }
void UITextView::setSelectable(bool selectable) { selectable_ = selectable; }

Strong<NSString> UITextView::placeholder() { return placeholder_; }
void UITextView::setPlaceholder(NSString* placeholder) {
    if (placeholder == placeholder_.get()) return;
    placeholder_ = placeholder;
    setNeedsDisplay();
}

long UITextView::keyboardType() { return traits_.keyboardType; }
void UITextView::setKeyboardType(long type) { traits_.keyboardType = type; }
long UITextView::keyboardAppearance() { return traits_.keyboardAppearance; }
void UITextView::setKeyboardAppearance(long appearance) { traits_.keyboardAppearance = appearance; }
long UITextView::returnKeyType() { return traits_.returnKeyType; }
void UITextView::setReturnKeyType(long type) { traits_.returnKeyType = type; }
long UITextView::keyboardDismissMode() { return dismissMode_; }
void UITextView::setKeyboardDismissMode(long mode) { dismissMode_ = mode; }

// First responder.

bool UITextView::canBecomeFirstResponder() { return editable_; }

bool UITextView::becomeFirstResponder() {
    if (editing_) return true;
    UIWindow* w = window();
    if (!w || !objc::send<bool>(this, "canBecomeFirstResponder"_sel)) return false;
    // The delegate's code may drop the last outside reference to the view, which is still used
    // after each call.
    Strong<UITextView> keep(this);
    // One reference serves both calls, so the delegate that was asked is also the one told, even
    // if it is replaced in between.
    Strong<objc::Object> d = delegate();
    if (!delegateAllows(d.get(), "textViewShouldBeginEditing:"_sel, this)) return false;
    // The flag, caret and keyboard change only after the window accepts, so a refusal needs no
    // undoing.
    if (!w->makeFirstResponder(this)) return false;
    editing_ = true;
    caret_.start();
    UIKeyboard::showInWindow(w, traits_);
    scrollToCaret();
    tellDelegate(d.get(), "textViewDidBeginEditing:"_sel, this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!editing_) return true;
    Strong<UITextView> keep(this);
    Strong<objc::Object> d = delegate();
    if (!delegateAllows(d.get(), "textViewShouldEndEditing:"_sel, this)) return false;
    // Cleared before the window and the delegate are called: a second resign sent from there
    // returns true at the first test instead of asking again.
    editing_ = false;
    caret_.stop();
    uikit::endEditingInWindow(window(), this);
    tellDelegate(d.get(), "textViewDidEndEditing:"_sel, this);
    return true;
}

bool UITextView::isFirstResponder() { return editing_; }

// Typing.

void UITextView::insertText(NSString* text) {
    // An empty insertion ends here, so the delegate is not asked about a change that changes
    // nothing.
    if (!text || text->length() == 0) return;
    // An empty range at the end is a pure insertion: for "abc" it is {3, 0}.
    replace(NSMakeRange(text_->length(), 0), text->str());
}

void UITextView::deleteBackward() {
    if (text_->length() == 0) return;
    replace(uikit::rangeOfLastCharacter(text_->str()), "");
}

bool UITextView::hasText() { return text_->length() > 0; }

void UITextView::replace(NSRange range, std::string_view replacement) {
    Strong<UITextView> keep(this);
    Strong<objc::Object> d = delegate();
    auto ask = "textView:shouldChangeTextInRange:replacementText:"_sel;
    if (d && objc::respondsToSelector(d.get(), ask) &&
        !objc::send<bool>(d, ask, static_cast<UITextView*>(this), range, NSString::string(replacement)))
        return;
    // The delegate may have changed the text meanwhile: the range applies to it as it is now.
    text_ = NSString::string(uikit::replacingRange(text_->str(), range, replacement));
    caret_.restart();
    // Done now rather than at the next layout, because scrollToCaret may need an offset that only
    // the grown content has room for. The height computed here reaches at least kInsetTop below
    // the caret, which is as far as that scroll goes.
    updateContentSize();
    if (editing_) scrollToCaret();
    setNeedsDisplay();
    tellDelegate(d.get(), "textViewDidChange:"_sel, this);
}

// Geometry.

double UITextView::textWidth() { return std::max(1.0, bounds().size.width - 2 * kInsetSide); }

CGRect UITextView::caretRect() {
    CGRect c = Canvas::caretRect(text_->str(), font_.get(), textWidth(), canvasAlignment(alignment_), 0, text_->str().size());
    // Holds the caret inside the text column. In a view 100 points wide the column is 90, so x
    // stops at 88 and the caret ends at 95, where the right inset begins. The max below covers a
    // column narrower than the caret.
    double x = std::min(c.origin.x, textWidth() - kCaretWidth);
    return {{kInsetSide + std::max(0.0, x), kInsetTop + c.origin.y}, {kCaretWidth, c.size.height}};
}

void UITextView::updateContentSize() {
    CGRect caret = caretRect();
    // The caret can stand lower than the measured text, as with an empty text. If that measures 0
    // and the caret is 15 points high, its bottom is at 23, less the top inset 15, and the content
    // becomes 31 high.
    double textHeight = std::max(Canvas::measureText(text_->str(), font_.get(), textWidth(), 0).height,
                                 caret.maxY() - kInsetTop);
    CGSize size{bounds().size.width, std::ceil(textHeight + 2 * kInsetTop)};
    // This runs in every layout pass, so only a real change is passed on.
    if (!(size == contentSize())) setContentSize(size);
}

void UITextView::scrollToCaret() {
    CGRect caret = caretRect();
    CGRect b = bounds();
    CGPoint offset = contentOffset();
    // Moves by the least that shows the caret with its inset. In a view 100 high at offset 0, a
    // caret ending at 115 gives 123 - 100 = 23. When the caret lies above the visible part, the
    // offset becomes its top less the inset, but not below 0.
    if (caret.maxY() + kInsetTop > offset.y + b.size.height) offset.y = caret.maxY() + kInsetTop - b.size.height;
    else if (caret.minY() - kInsetTop < offset.y) offset.y = std::max(0.0, caret.minY() - kInsetTop);
    if (!(offset == contentOffset())) setContentOffset(offset);
}

void UITextView::layoutSubviews() {
    objc::sendSuper(this, UITextView::classObject(), "layoutSubviews"_sel);
    // A new width wraps the text differently, so the height is worked out again after the
    // superclass's layout.
    updateContentSize();
}

// Touches.

void UITextView::touchesMoved(UITouch& touch) {
    Strong<UITextView> keep(this);
    UIScrollView::touchesMoved(touch);
    // Read after the superclass has handled the move, since that call may be what turns the touch
    // into a drag. Both dismiss modes other than none end editing in the same way.
    bool dragged = dragState() == DragState::Scrolling || dragState() == DragState::Passing;
    if (dragged && editing_ && dismissMode_ != UIScrollViewKeyboardDismissModeNone)
        objc::send<bool>(this, "resignFirstResponder"_sel);
}

void UITextView::touchesEnded(UITouch& touch) {
    Strong<UITextView> keep(this);
    // Read before any end-of-touch handling, which may reset the drag state.
    bool tap = dragState() == DragState::Undecided && bounds().contains(touch.locationInView(this));
    if (!tap || !editable_) {
        UIScrollView::touchesEnded(touch);
        return;
    }
    // The tap is the text view's: the superviews only learn that the touch is gone.
    endTracking();
    // Naming UIView's version passes over the scroll view's own handling.
    UIView::touchesCancelled(touch);
    // A tap while already editing changes nothing: becomeFirstResponder returns true at its first
    // test.
    objc::send<bool>(this, "becomeFirstResponder"_sel);
}

// Drawing, in content coordinates.

void UITextView::draw(Canvas& canvas) {
    CGSize content = contentSize();
    // As tall as the larger of content and view, so lines beyond the first screenful have room
    // too.
    CGRect r{{kInsetSide, kInsetTop}, {textWidth(), std::max(content.height, bounds().size.height)}};
    if (text_->length() > 0)
        canvas.drawText(text_->str(), font_.get(), textColor_.get(), r, canvasAlignment(alignment_), 0, true);
    else if (placeholder_ && placeholder_->length() > 0)
        canvas.drawText(placeholder_->str(), font_.get(), UIColor::colorWithWhite(0.7, 1).get(), r,
                        canvasAlignment(alignment_), 0, true);
    // Drawn last, so it lies over the text, or over the placeholder when the field is being edited
    // but still empty.
    if (caret_.visible()) canvas.fillRect(caretRect(), uikit::CaretBlink::colour().get());
}
