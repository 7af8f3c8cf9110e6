#include "UITextInput.h"

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {

NSRange rangeOfLastCharacter(std::string_view s) {
    size_t units = utf16Length(s);
    if (units == 0) return {0, 0};
    // The last sequence: back over continuation bytes to a lead byte.
    size_t i = s.size() - 1;
    size_t back = 0;
    while (i > 0 && back < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    size_t lastUnits = utf16Length(s.substr(i));
    if (lastUnits > 2) lastUnits = 1; // stray bytes: take the last one alone
    return {units - lastUnits, lastUnits};
}

std::string replacingRange(std::string_view s, NSRange range, std::string_view replacement) {
    size_t from = utf8OffsetOfUtf16Index(s, range.location);
    // Capping the length at NSNotFound - location keeps the sum from wrapping to a small index.
    size_t to = utf8OffsetOfUtf16Index(s, range.location + std::min<unsigned long>(range.length, NSNotFound - range.location));
    std::string out(s.substr(0, from));
    out.append(replacement);
    out.append(s.substr(to));
    return out;
}

objc::Strong<NSString> EditableText::string() {
    if (!string_) string_ = NSString::stringWithLength(text_, length_);
    return string_;
}

void EditableText::set(const NSString* text) {
    text_ = text ? text->str() : std::string();
    length_ = text ? text->length() : 0;
    string_ = nullptr;
    ++revision_;
}

bool EditableText::equals(const NSString* text) const {
    return text ? text->length() == length_ && text->str() == text_ : text_.empty();
}

NSRange EditableText::lastCharacter() const {
    if (length_ == 0) return {0, 0};
    size_t i = text_.size() - 1;
    size_t back = 0;
    while (i > 0 && back < 3 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    size_t lastUnits = utf16Length(std::string_view(text_).substr(i));
    if (lastUnits > 2) lastUnits = 1; // stray bytes: take the last one alone
    return {length_ - std::min(length_, lastUnits), std::min(length_, lastUnits)};
}

void EditableText::replace(NSRange range, std::string_view replacement) {
    size_t location = std::min<size_t>(range.location, length_);
    size_t count = std::min<size_t>(range.length, length_ - location);
    // At the end, where typing goes, the text is not walked from its start.
    size_t from, to;
    if (location == length_) {
        from = to = text_.size();
    } else if (location + count == length_ && NSRange{location, count} == lastCharacter()) {
        size_t i = text_.size() - 1;
        size_t back = 0;
        while (i > 0 && back < 3 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        from = i;
        to = text_.size();
    } else {
        from = utf8OffsetOfUtf16Index(text_, location);
        to = utf8OffsetOfUtf16Index(text_, location + count);
    }
    size_t removed = utf16Length(std::string_view(text_).substr(from, to - from));
    text_.replace(from, to - from, replacement);
    length_ = length_ - removed + utf16Length(replacement);
    string_ = nullptr;
    ++revision_;
}

void endEditingInWindow(UIWindow* w, UIView* view) {
    if (!w) return;
    // Read before the clear, which would lose the answer.
    bool wasFirst = w->firstResponderPtr() == view;
    w->clearFirstResponder(view);
    if (wasFirst) UIKeyboard::hideInWindow(w);
}

TextAlignment canvasAlignment(long a) {
    if (a == NSTextAlignmentCenter) return TextAlignment::Center;
    if (a == NSTextAlignmentRight) return TextAlignment::Right;
    return TextAlignment::Left;
}

objc::Strong<UIColor> CaretBlink::color() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }

CaretBlink::~CaretBlink() {
    if (timer_) timer_->invalidate();
}

void CaretBlink::start() {
    running_ = true;
    restart();
}

void CaretBlink::restart() {
    if (!running_) return;
    visible_ = true;
    // Without this the old timer would go on flipping visible_ beside the new one, cutting short
    // the full half second after an edit.
    if (timer_) timer_->invalidate();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kPeriod, true, [this](NSTimer*) {
        visible_ = !visible_;
        owner_->setNeedsDisplay();
    });
    owner_->setNeedsDisplay();
}

void CaretBlink::stop() {
    running_ = false;
    visible_ = false;
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
    owner_->setNeedsDisplay();
}

} // namespace uikit
