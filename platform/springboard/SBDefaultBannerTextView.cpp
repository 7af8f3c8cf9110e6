#include "SBDefaultBannerTextView.h"

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(SBDefaultBannerTextView, UIView)

namespace {

// Both the height of the title's row and the y at which the message starts, so the two areas meet
// without overlapping.
constexpr double kPrimaryHeight = 19;
// Kept free at the right of the title row. layoutSubviews and draw both subtract it, and they must
// agree or the title would run under the label.
constexpr double kDateWidth = 40;

Strong<UIFont> primaryFont() { return UIFont::boldSystemFontOfSize(14); }
Strong<UIFont> secondaryFont() { return UIFont::systemFontOfSize(14); }

// Draws an attributed string: its foreground-colour runs over the text, the font of its first run.
void drawAttributed(Canvas& c, const NSAttributedString* s, const UIFont* fallbackFont, CGRect r, int lines) {
    if (!s || s->string().empty()) return;
    std::vector<TextRun> runs;
    Strong<UIFont> font;
    for (const NSAttributedString::Run& run : s->runs()) {
        if (!font) {
            auto it = run.attributes.find(NSFontAttributeName);
            if (it != run.attributes.end()) font = objc::cast<UIFont>(it->second);
        }
        auto col = run.attributes.find(NSForegroundColorAttributeName);
        if (col == run.attributes.end()) continue;
        auto color = objc::cast<UIColor>(col->second);
        if (!color) continue;
        auto [start, end] = s->byteRange(run.range);
        runs.push_back({start, end - start, color});
    }
    c.drawAttributedText(s->string(), runs, font ? font.get() : fallbackFont, UIColor::whiteColor(), r, TextAlignment::Left,
                         lines, true);
}

} // namespace

SBDefaultBannerTextView::SBDefaultBannerTextView() = default;
SBDefaultBannerTextView::~SBDefaultBannerTextView() = default;

void SBDefaultBannerTextView::registerMethods(objc::ClassBuilder<SBDefaultBannerTextView>& b) {
    b.method<&SBDefaultBannerTextView::initWithFrame>("initWithFrame:");
    b.method<&SBDefaultBannerTextView::layoutSubviews>("layoutSubviews");
    b.ivar("_primaryTextAttributedString", &SBDefaultBannerTextView::_primaryTextAttributedString);
    b.ivar("_secondaryTextAttributedString", &SBDefaultBannerTextView::_secondaryTextAttributedString);
    b.ivar("_alternateSecondaryTextAttributedString", &SBDefaultBannerTextView::_alternateSecondaryTextAttributedString);
    b.ivar("_relevanceDateLabel", &SBDefaultBannerTextView::_relevanceDateLabel);
}

Strong<objc::Object> SBDefaultBannerTextView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (!self) return self;
    _relevanceDateLabel = makeView<UILabel>();
    _relevanceDateLabel->setTextString("now");
    _relevanceDateLabel->setFont(UIFont::systemFontOfSize(12));
    _relevanceDateLabel->setTextColor(UIColor::colorWithWhite(1, 0.6));
    _relevanceDateLabel->setTextAlignment(NSTextAlignmentRight);
    addSubview(_relevanceDateLabel);
    setUserInteractionEnabled(false);
    return self;
}

void SBDefaultBannerTextView::setTexts(const std::string* primary, const std::string* secondary) {
    auto white = UIColor::whiteColor();
    _primaryTextAttributedString =
        primary
            ? NSAttributedString::make(*primary, {{NSFontAttributeName, primaryFont()}, {NSForegroundColorAttributeName, white}})
            : nullptr;
    _secondaryTextAttributedString = secondary ? NSAttributedString::make(*secondary, {{NSFontAttributeName, secondaryFont()},
                                                                                       {NSForegroundColorAttributeName, white}})
                                               : nullptr;
    _alternateSecondaryTextAttributedString = nullptr;
    setNeedsLayout();
    setNeedsDisplay();
}

void SBDefaultBannerTextView::layoutSubviews() {
    CGRect b = bounds();
    if (_relevanceDateLabel)
        _relevanceDateLabel->setFrame(CGRectMake(b.size.width - kDateWidth, 0, kDateWidth, kPrimaryHeight - 2));
    // The strings may have been replaced during layout; what is drawn must follow.
    setNeedsDisplay();
}

void SBDefaultBannerTextView::draw(Canvas& canvas) {
    CGRect b = bounds();
    drawAttributed(canvas, _primaryTextAttributedString.get(), primaryFont().get(),
                   CGRectMake(0, 0, b.size.width - kDateWidth - 4, kPrimaryHeight), 1);
    NSAttributedString* second = _alternateSecondaryTextAttributedString ? _alternateSecondaryTextAttributedString.get()
                                                                         : _secondaryTextAttributedString.get();
    drawAttributed(canvas, second, secondaryFont().get(),
                   CGRectMake(0, kPrimaryHeight, b.size.width, b.size.height - kPrimaryHeight), 2);
}
