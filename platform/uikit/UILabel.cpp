#include "UILabel.h"

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

using objc::Strong;

void UILabel::registerMethods(objc::ClassBuilder<UILabel>& b) {
    b.method<&UILabel::text>("text");
    b.method<&UILabel::setText>("setText:");
    b.method<&UILabel::attributedText>("attributedText");
    b.method<&UILabel::setAttributedText>("setAttributedText:");
    b.method<&UILabel::font>("font");
    b.method<&UILabel::setFont>("setFont:");
    b.method<&UILabel::textColor>("textColor");
    b.method<&UILabel::setTextColor>("setTextColor:");
    b.method<&UILabel::textAlignment>("textAlignment");
    b.method<&UILabel::setTextAlignment>("setTextAlignment:");
    b.method<&UILabel::numberOfLines>("numberOfLines");
    b.method<&UILabel::setNumberOfLines>("setNumberOfLines:");
    b.method<&UILabel::sizeThatFits>("sizeThatFits:");
}
OBJC_CLASS_DEFINE(UILabel, UIView)

UILabel::UILabel() : font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) { setUserInteractionEnabled(false); }
UILabel::~UILabel() = default;

Strong<NSString> UILabel::text() {
    if (text_) return text_;
    // Made anew on each call, so two calls may give different objects for the same text; the
    // attributes are lost.
    if (attributed_) return NSString::string(attributed_->string());
    return {};
}

void UILabel::setText(NSString* text) {
    // The second test matters for null: with attributed text showing, text_ is already null, yet
    // setText(null) must still clear the label.
    if (text == text_.get() && !attributed_) return;
    text_ = text;
    attributed_ = nullptr;
    setNeedsDisplay();
}

void UILabel::setTextString(std::string_view utf8) { setText(NSString::string(utf8)); }

Strong<NSAttributedString> UILabel::attributedText() {
    if (attributed_) return attributed_;
    if (text_) return NSAttributedString::make(text_->str());
    return {};
}

void UILabel::setAttributedText(NSAttributedString* text) {
    // Mirrors setText: a null here still clears plain text.
    if (text == attributed_.get() && !text_) return;
    attributed_ = text;
    text_ = nullptr;
    setNeedsDisplay();
}

Strong<UIFont> UILabel::font() { return font_; }
void UILabel::setFont(UIFont* font) {
    // Null restores the constructor's default, so font_ is never null when measuring or drawing;
    // setTextColor does the same with black.
    Strong<UIFont> f = font ? Strong<UIFont>(font) : UIFont::systemFontOfSize(17);
    if (f.get() == font_.get()) return;
    font_ = f;
    setNeedsDisplay();
}

Strong<UIColor> UILabel::textColor() { return textColor_; }
void UILabel::setTextColor(UIColor* color) {
    Strong<UIColor> c = color ? Strong<UIColor>(color) : UIColor::blackColor();
    if (c.get() == textColor_.get()) return;
    textColor_ = c;
    setNeedsDisplay();
}

long UILabel::textAlignment() { return alignment_; }
void UILabel::setTextAlignment(long alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsDisplay();
}

long UILabel::numberOfLines() { return numberOfLines_; }
void UILabel::setNumberOfLines(long lines) {
    // Negative counts become 0 before the comparison, so -1 on a label already at 0 causes no
    // redraw.
    if (lines < 0) lines = 0;
    if (lines == numberOfLines_) return;
    numberOfLines_ = lines;
    setNeedsDisplay();
}

std::string UILabel::displayedText() const {
    if (attributed_) return attributed_->string();
    if (text_) return text_->str();
    return {};
}

CGSize UILabel::sizeThatFits(CGSize size) {
    std::string s = displayedText();
    if (s.empty()) return {0, 0};
    // Only the offered width limits the text; the offered height is ignored.
    CGSize m = Canvas::measureText(s, font_.get(), size.width, static_cast<int>(numberOfLines_));
    // Rounded up so that a view given this size is not a fraction too small: 120.2 x 20.3 becomes
    // 121 x 21.
    return {std::ceil(m.width), std::ceil(m.height)};
}

namespace {
// Any value other than centre and right is drawn left-aligned.
TextAlignment toCanvas(long a) {
    if (a == NSTextAlignmentCenter) return TextAlignment::Center;
    if (a == NSTextAlignmentRight) return TextAlignment::Right;
    return TextAlignment::Left;
}
} // namespace

void UILabel::draw(Canvas& canvas) {
    CGRect r = bounds();
    int lines = static_cast<int>(numberOfLines_);
    if (attributed_) {
        const std::string& s = attributed_->string();
        if (s.empty()) return;
        std::vector<TextRun> runs;
        // Collects colour overrides only. Runs without a colour, or whose value is not a UIColor,
        // are left out, and textColor_ is passed along as the base colour. Other attributes are
        // not read here: the whole text goes out in font_.
        for (const auto& run : attributed_->runs()) {
            auto it = run.attributes.find(NSForegroundColorAttributeName);
            if (it == run.attributes.end()) continue;
            auto* c = objc::cast<UIColor>(it->second.get());
            if (!c) continue;
            // Converts the run's range to byte offsets in the UTF-8 string; a TextRun takes start
            // and length, hence end - start. Bytes 3 to 8 become {3, 5}.
            auto [start, end] = attributed_->byteRange(run.range);
            runs.push_back({start, end - start, Strong<UIColor>(c)});
        }
        canvas.drawAttributedText(s, runs, font_.get(), textColor_.get(), r, toCanvas(alignment_), lines);
        return;
    }
    // Null and empty text both leave the canvas untouched.
    if (!text_ || text_->str().empty()) return;
    canvas.drawText(text_->str(), font_.get(), textColor_.get(), r, toCanvas(alignment_), lines);
}
