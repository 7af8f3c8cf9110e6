#include "UITextField.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kRoundedInset = 7; // text inset of the rounded-rect style
constexpr double kLineInset = 2;    // of the line and bezel styles
constexpr double kCaretWidth = uikit::CaretBlink::kWidth;
} // namespace

using uikit::canvasAlignment;
using uikit::delegateAllows;
using uikit::tellDelegate;

// The field sends "canBecomeFirstResponder", "becomeFirstResponder" and "resignFirstResponder" to
// itself by selector, so these entries are needed for its own work as well as for outside callers.
void UITextField::registerMethods(objc::ClassBuilder<UITextField>& b) {
    b.method<&UITextField::text>("text");
    b.method<&UITextField::setText>("setText:");
    b.method<&UITextField::placeholder>("placeholder");
    b.method<&UITextField::setPlaceholder>("setPlaceholder:");
    b.method<&UITextField::font>("font");
    b.method<&UITextField::setFont>("setFont:");
    b.method<&UITextField::textColor>("textColor");
    b.method<&UITextField::setTextColor>("setTextColor:");
    b.method<&UITextField::textAlignment>("textAlignment");
    b.method<&UITextField::setTextAlignment>("setTextAlignment:");
    b.method<&UITextField::borderStyle>("borderStyle");
    b.method<&UITextField::setBorderStyle>("setBorderStyle:");
    b.method<&UITextField::isSecureTextEntry>("isSecureTextEntry");
    b.method<&UITextField::setSecureTextEntry>("setSecureTextEntry:");
    b.method<&UITextField::delegate>("delegate");
    b.method<&UITextField::setDelegate>("setDelegate:");
    b.method<&UITextField::keyboardType>("keyboardType");
    b.method<&UITextField::setKeyboardType>("setKeyboardType:");
    b.method<&UITextField::keyboardAppearance>("keyboardAppearance");
    b.method<&UITextField::setKeyboardAppearance>("setKeyboardAppearance:");
    b.method<&UITextField::returnKeyType>("returnKeyType");
    b.method<&UITextField::setReturnKeyType>("setReturnKeyType:");
    b.method<&UITextField::canBecomeFirstResponder>("canBecomeFirstResponder");
    b.method<&UITextField::becomeFirstResponder>("becomeFirstResponder");
    b.method<&UITextField::resignFirstResponder>("resignFirstResponder");
    b.method<&UITextField::isFirstResponder>("isFirstResponder");
    b.method<&UITextField::isEditing>("isEditing");
    b.method<&UITextField::insertText>("insertText:");
    b.method<&UITextField::deleteBackward>("deleteBackward");
    b.method<&UITextField::hasText>("hasText");
}
OBJC_CLASS_DEFINE(UITextField, UIControl)

UITextField::UITextField() : font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {}

// A field destroyed while editing withdraws from its window, which would otherwise still have it
// as first responder. No delegate call or event is sent.
UITextField::~UITextField() {
    if (editing_)
        if (UIWindow* w = window()) w->clearFirstResponder(this);
}

// Properties.

Strong<NSString> UITextField::text() { return text_.string(); }
void UITextField::setText(NSString* text) {
    if (text_.equals(text)) return;
    text_.set(text);
    caret_.restart();
    setNeedsDisplay();
}
void UITextField::setTextString(std::string_view utf8) { setText(NSString::string(utf8)); }

Strong<NSString> UITextField::placeholder() { return placeholder_; }
// Compared by identity, not content; null removes the placeholder.
void UITextField::setPlaceholder(NSString* placeholder) {
    if (placeholder == placeholder_.get()) return;
    placeholder_ = placeholder;
    setNeedsDisplay();
}

Strong<UIFont> UITextField::font() { return font_; }
void UITextField::setFont(UIFont* font) {
    Strong<UIFont> f = font ? Strong<UIFont>(font) : UIFont::systemFontOfSize(17);
    if (f.get() == font_.get()) return;
    font_ = f;
    widthFont_ = nullptr; // measured again with it
    setNeedsDisplay();
}

Strong<UIColor> UITextField::textColor() { return textColor_; }
void UITextField::setTextColor(UIColor* color) {
    Strong<UIColor> c = color ? Strong<UIColor>(color) : UIColor::blackColor();
    if (c.get() == textColor_.get()) return;
    textColor_ = c;
    setNeedsDisplay();
}

long UITextField::textAlignment() { return alignment_; }
void UITextField::setTextAlignment(long alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsDisplay();
}

long UITextField::borderStyle() { return borderStyle_; }
void UITextField::setBorderStyle(long style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    setNeedsDisplay();
}

bool UITextField::isSecureTextEntry() { return secure_; }
// Affects only what is drawn; text() still returns the real characters.
void UITextField::setSecureTextEntry(bool secure) {
    if (secure == secure_) return;
    secure_ = secure;
    setNeedsDisplay();
}

Strong<objc::Object> UITextField::delegate() { return delegate_.lock(); }
// Held weakly, so the field does not keep its delegate alive. Each use locks it first and copes
// with null.
void UITextField::setDelegate(objc::Object* delegate) { delegate_.reset(delegate); }

long UITextField::keyboardType() { return traits_.keyboardType; }
// The trait setters only store values; becomeFirstResponder passes them to the keyboard when
// editing starts.
void UITextField::setKeyboardType(long type) { traits_.keyboardType = type; }
long UITextField::keyboardAppearance() { return traits_.keyboardAppearance; }
void UITextField::setKeyboardAppearance(long appearance) { traits_.keyboardAppearance = appearance; }
long UITextField::returnKeyType() { return traits_.returnKeyType; }
void UITextField::setReturnKeyType(long type) { traits_.returnKeyType = type; }

// First responder.

bool UITextField::canBecomeFirstResponder() { return isEnabled(); }

// Returns true if the field is already editing, and false with nothing changed here if it has no
// window, is not able to, or is refused by the delegate or the window.
bool UITextField::becomeFirstResponder() {
    if (editing_) return true;
    UIWindow* w = window();
    if (!w || !objc::send<bool>(this, "canBecomeFirstResponder"_sel)) return false;
    // Delegate and action callbacks may drop the last outside reference; this one keeps the field
    // alive until the method returns.
    Strong<UITextField> keep(this);
    Strong<objc::Object> d = delegate_.lock();
    if (!delegateAllows(d.get(), "textFieldShouldBeginEditing:"_sel, this)) return false;
    if (!w->makeFirstResponder(this)) return false;
    // Set only after the window has accepted the field, and before the notifications, so that
    // handlers find isEditing() true.
    editing_ = true;
    caret_.start();
    UIKeyboard::showInWindow(w, traits_);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    tellDelegate(d.get(), "textFieldDidBeginEditing:"_sel, this);
    return true;
}

// A refusal by the delegate leaves editing, caret and keyboard as they were. A field that is not
// editing reports success without asking.
bool UITextField::resignFirstResponder() {
    if (!editing_) return true;
    Strong<UITextField> keep(this);
    Strong<objc::Object> d = delegate_.lock();
    if (!delegateAllows(d.get(), "textFieldShouldEndEditing:"_sel, this)) return false;
    // Cleared before the window and the observers are involved, so a nested resign call returns at
    // the first check instead of notifying twice.
    editing_ = false;
    caret_.stop();
    uikit::endEditingInWindow(window(), this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    tellDelegate(d.get(), "textFieldDidEndEditing:"_sel, this);
    return true;
}

bool UITextField::isFirstResponder() { return editing_; }
bool UITextField::isEditing() { return editing_; }

// Typing.

void UITextField::insertText(NSString* text) {
    if (!text || text->length() == 0) return;
    Strong<UITextField> keep(this);
    if (text->str() == "\n") {
        Strong<objc::Object> d = delegate_.lock();
        if (!delegateAllows(d.get(), "textFieldShouldReturn:"_sel, this)) return;
        if (hasActionsForControlEvents(UIControlEventEditingDidEndOnExit)) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            objc::send<bool>(this, "resignFirstResponder"_sel);
        }
        return;
    }
    // One line: line breaks typed or pasted in become spaces.
    std::string s = text->str();
    std::replace(s.begin(), s.end(), '\n', ' ');
    replace(NSMakeRange(text_.length(), 0), s);
}

void UITextField::deleteBackward() {
    if (text_.length() == 0) return;
    replace(text_.lastCharacter(), "");
}

bool UITextField::hasText() { return text_.length() > 0; }

void UITextField::replace(NSRange range, std::string_view replacement) {
    Strong<UITextField> keep(this);
    Strong<objc::Object> d = delegate_.lock();
    auto sel = "textField:shouldChangeCharactersInRange:replacementString:"_sel;
    if (d && objc::respondsToSelector(d.get(), sel) &&
        !objc::send<bool>(d, sel, static_cast<UITextField*>(this), range, NSString::string(replacement)))
        return;
    text_.replace(range, replacement);
    caret_.restart();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

// Touches: a tap (touch-up inside) starts editing.

void UITextField::touchesEnded(UITouch& touch) {
    // Read before the base class handles the touch, because ending the touch can reset tracking.
    bool tracked = isTracking();
    bool inside = bounds().contains(touch.locationInView(this));
    Strong<UITextField> keep(this);
    UIControl::touchesEnded(touch);
    // Checked after the base class has run its actions, so one that disables the field also
    // prevents editing. Sent by selector so that overrides take part.
    if (tracked && inside && isEnabled()) objc::send<bool>(this, "becomeFirstResponder"_sel);
}

// Drawing.

CGRect UITextField::textRect() {
    CGRect b = bounds();
    double inset = borderStyle_ == UITextBorderStyleRoundedRect ? kRoundedInset
                   : borderStyle_ == UITextBorderStyleNone      ? 0
                                                                : kLineInset;
    return {{b.origin.x + inset, b.origin.y}, {std::max(0.0, b.size.width - 2 * inset), b.size.height}};
}

std::string UITextField::shownText() const {
    const std::string& text = text_.utf8();
    if (secure_) {
        std::string dots;
        for (size_t i = 0, n = std::min(text_.length(), kShownBytes / 3); i < n; ++i) dots += "\u2022";
        return dots;
    }
    if (text.size() <= kShownBytes) return text;
    auto lead = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; };
    if (editing_) {
        size_t from = text.size() - kShownBytes;
        while (from < text.size() && !lead(from)) ++from;
        return text.substr(from);
    }
    size_t to = kShownBytes;
    while (to > 0 && !lead(to)) --to;
    return text.substr(0, to);
}

double UITextField::shownWidth() {
    if (widthRevision_ != text_.revision() || widthFont_ != font_.get() || widthEditing_ != editing_ || widthSecure_ != secure_) {
        shownWidth_ = Canvas::measureText(shownText(), font_.get(), 0, 1).width;
        widthRevision_ = text_.revision();
        widthFont_ = font_.get();
        widthEditing_ = editing_;
        widthSecure_ = secure_;
    }
    return shownWidth_;
}

double UITextField::textOffset() {
    if (!editing_) return 0;
    CGRect r = textRect();
    return std::max(0.0, shownWidth() + kCaretWidth - r.size.width);
}

CGRect UITextField::caretRect() {
    CGRect r = textRect();
    double w = shownWidth();
    double lineHeight = Canvas::caretRect("", font_.get(), 0, TextAlignment::Left, 1, 0).size.height;
    double x = r.origin.x;
    double room = r.size.width - kCaretWidth;
    if (w <= room) {
        if (alignment_ == NSTextAlignmentCenter) x += (room - w) / 2;
        else if (alignment_ == NSTextAlignmentRight) x += room - w;
    }
    x += w - textOffset();
    return {{x, r.origin.y + (r.size.height - lineHeight) / 2}, {kCaretWidth, lineHeight}};
}

void UITextField::draw(Canvas& canvas) {
    CGRect b = bounds();
    if (borderStyle_ == UITextBorderStyleRoundedRect) {
        canvas.fillRoundedRect(b, 5, UIColor::colorWithWhite(0.8, 1).get());
        CGRect inner{{b.origin.x + 0.5, b.origin.y + 0.5}, {b.size.width - 1, b.size.height - 1}};
        Strong<UIColor> bg = backgroundColor();
        canvas.fillRoundedRect(inner, 4.5, bg ? bg.get() : UIColor::whiteColor().get());
    } else if (borderStyle_ != UITextBorderStyleNone) {
        canvas.strokeRect({{b.origin.x + 0.5, b.origin.y + 0.5}, {b.size.width - 1, b.size.height - 1}},
                          UIColor::colorWithWhite(0.3, 1).get(), 1);
    }
    CGRect r = textRect();
    canvas.save();
    canvas.clipRect(r);
    std::string s = shownText();
    if (s.empty()) {
        if (placeholder_ && placeholder_->length() > 0)
            canvas.drawText(placeholder_->str(), font_.get(), UIColor::colorWithWhite(0.7, 1).get(), r,
                            canvasAlignment(alignment_), 1);
    } else {
        double offset = textOffset();
        if (offset > 0) {
            // Scrolled: laid out from the left, moved so the end stays in view.
            double w = shownWidth();
            CGRect moved{{r.origin.x - offset, r.origin.y}, {w + 1, r.size.height}};
            canvas.drawText(s, font_.get(), textColor_.get(), moved, TextAlignment::Left, 1);
        } else {
            canvas.drawText(s, font_.get(), textColor_.get(), r, canvasAlignment(alignment_), 1);
        }
    }
    if (caret_.visible()) canvas.fillRect(caretRect(), uikit::CaretBlink::color().get());
    canvas.restore();
}
