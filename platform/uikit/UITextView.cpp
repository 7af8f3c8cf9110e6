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

UITextView::UITextView() : font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::blackColor()) {}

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

Strong<NSString> UITextView::text() { return text_.string(); }
void UITextView::setText(NSString* text) {
    if (text_.equals(text)) return;
    text_.set(text);
    caret_.restart();
    setNeedsLayout();
    setNeedsDisplay();
}
void UITextView::setTextString(std::string_view utf8) { setText(NSString::string(utf8)); }

Strong<UIFont> UITextView::font() { return font_; }
void UITextView::setFont(UIFont* font) {
    Strong<UIFont> f = font ? Strong<UIFont>(font) : UIFont::systemFontOfSize(12);
    if (f.get() == font_.get()) return;
    font_ = f;
    laidWidth_ = -1; // laid out again with it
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
    if (!text || text->length() == 0) return;
    replace(NSMakeRange(text_.length(), 0), text->str());
}

void UITextView::deleteBackward() {
    if (text_.length() == 0) return;
    replace(text_.lastCharacter(), "");
}

bool UITextView::hasText() { return text_.length() > 0; }

void UITextView::replace(NSRange range, std::string_view replacement) {
    Strong<UITextView> keep(this);
    Strong<objc::Object> d = delegate();
    auto ask = "textView:shouldChangeTextInRange:replacementText:"_sel;
    if (d && objc::respondsToSelector(d.get(), ask) &&
        !objc::send<bool>(d, ask, static_cast<UITextView*>(this), range, NSString::string(replacement)))
        return;
    // The delegate may have changed the text meanwhile: the range applies to it as it is now.
    text_.replace(range, replacement);
    caret_.restart();
    // The content size and the scroll follow at the next layout, once for all the edits before it.
    if (editing_) scrollPending_ = true;
    setNeedsLayout();
    setNeedsDisplay();
    tellDelegate(d.get(), "textViewDidChange:"_sel, this);
}

// Geometry.

double UITextView::textWidth() { return std::max(1.0, bounds().size.width - 2 * kInsetSide); }

void UITextView::layOutText() {
    double width = textWidth();
    const std::string& text = text_.utf8();
    if (width != laidWidth_ || font_.get() != laidFont_) {
        pieces_.clear();
        laidText_.clear();
        laidRevision_ = ~uint64_t{0};
    }
    if (laidRevision_ == text_.revision() && !pieces_.empty()) return;
    // Pieces wholly before the first changed byte stay, but for the last of them when the
    // change is in the first line after it: that line's first word may move up onto it.
    size_t same = static_cast<size_t>(
        std::mismatch(laidText_.begin(), laidText_.begin() + static_cast<long>(std::min(laidText_.size(), text.size())),
                      text.begin())
            .first -
        laidText_.begin());
    if (pieces_.empty() || laidText_.size() != text.size() || same != text.size()) {
        bool firstLineChanged = true;
        while (!pieces_.empty() && pieces_.back().end >= same) {
            firstLineChanged = same <= pieces_.back().firstLineEnd;
            pieces_.pop_back();
        }
        if (!pieces_.empty() && firstLineChanged) pieces_.pop_back();
        size_t start = pieces_.empty() ? 0 : pieces_.back().end;
        double top = pieces_.empty() ? 0 : pieces_.back().top + pieces_.back().height;
        for (;;) {
            size_t end = std::min(text.size(), start + kPieceBytes);
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
            std::string piece = text.substr(start, end - start);
            Canvas::TextLines lines = Canvas::lineStarts(piece, font_.get(), width);
            auto firstLineEnd = [&](size_t pieceEnd) {
                return lines.starts.size() > 1 ? std::min(pieceEnd, start + lines.starts[1]) : pieceEnd;
            };
            if (end == text.size()) {
                pieces_.push_back({start, end, top, lines.height, firstLineEnd(end)});
                break;
            }
            // All its lines but the last, which the text after it may change; best ended after
            // a blank, so that a word broken over lines is laid out in one piece.
            size_t cut = 0;
            for (size_t k = lines.starts.size(); k-- > 1;) {
                size_t at = lines.starts[k];
                if (at > 0 && at < piece.size() && (piece[at - 1] == ' ' || piece[at - 1] == '\n')) {
                    cut = k;
                    break;
                }
            }
            if (cut == 0 && lines.starts.size() > 1) cut = lines.starts.size() - 1;
            if (cut == 0) {
                // One line that the piece does not even fill: taken whole.
                pieces_.push_back({start, end, top, lines.height, end});
                top += lines.height;
                start = end;
                continue;
            }
            size_t next = start + lines.starts[cut];
            pieces_.push_back({start, next, top, lines.tops[cut], firstLineEnd(next)});
            top += lines.tops[cut];
            start = next;
        }
    }
    laidText_ = text;
    laidRevision_ = text_.revision();
    laidWidth_ = width;
    laidFont_ = font_.get();
}

double UITextView::textHeight() {
    layOutText();
    return pieces_.empty() ? 0 : pieces_.back().top + pieces_.back().height;
}

CGRect UITextView::caretRect() {
    layOutText();
    const Piece last = pieces_.empty() ? Piece{0, 0, 0, 0, 0} : pieces_.back();
    std::string tail = text_.utf8().substr(last.start, last.end - last.start);
    CGRect c = Canvas::caretRect(tail, font_.get(), textWidth(), canvasAlignment(alignment_), 0, tail.size());
    double x = std::min(c.origin.x, textWidth() - kCaretWidth);
    return {{kInsetSide + std::max(0.0, x), kInsetTop + last.top + c.origin.y}, {kCaretWidth, c.size.height}};
}

void UITextView::updateContentSize() {
    CGRect caret = caretRect();
    double height = std::max(textHeight(), caret.maxY() - kInsetTop);
    CGSize size{bounds().size.width, std::ceil(height + 2 * kInsetTop)};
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
    updateContentSize();
    if (scrollPending_) {
        scrollPending_ = false;
        if (editing_) scrollToCaret();
    }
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
    if (text_.length() > 0) {
        // Only the pieces in view are drawn.
        layOutText();
        CGRect visible = bounds();
        for (const Piece& p : pieces_) {
            double y = kInsetTop + p.top;
            if (y + p.height < visible.minY()) continue;
            if (y > visible.maxY()) break;
            CGRect r{{kInsetSide, y}, {textWidth(), p.height}};
            canvas.drawText(text_.utf8().substr(p.start, p.end - p.start), font_.get(), textColor_.get(), r,
                            canvasAlignment(alignment_), 0, true);
        }
    } else if (placeholder_ && placeholder_->length() > 0) {
        CGSize content = contentSize();
        CGRect r{{kInsetSide, kInsetTop}, {textWidth(), std::max(content.height, bounds().size.height)}};
        canvas.drawText(placeholder_->str(), font_.get(), UIColor::colorWithWhite(0.7, 1).get(), r, canvasAlignment(alignment_),
                        0, true);
    }
    if (caret_.visible()) canvas.fillRect(caretRect(), uikit::CaretBlink::color().get());
}
