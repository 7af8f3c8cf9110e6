#include "SBNotificationCenterHeaderView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using objc::operator""_sel;

using objc::Strong;

// The clear button: a translucent circle with a cross ("⊗"); a first tap widens it
// into a "Clear" pill, a second one clears the section.
class SBNotificationCenterClearButton : public UIView {
    OBJC_CLASS_DECLARE(SBNotificationCenterClearButton)
public:
    // Width of the pill; the header's layout reads it, since the button never sets its own frame.
    static constexpr double kExpandedWidth = 52;

    objc::Strong<objc::Object> initWithFrame(CGRect frame) {
        auto self = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
        if (!self) return self;
        label_ = makeView<UILabel>();
        label_->setTextString("Clear");
        label_->setFont(UIFont::boldSystemFontOfSize(12));
        label_->setTextColor(UIColor::colorWithWhite(0.1, 0.9));
        label_->setTextAlignment(NSTextAlignmentCenter);
        // The button starts with the cross, matching expanded_, so the word stays out of sight
        // until the first tap.
        label_->setHidden(true);
        // Keeps the label from taking touches, so that taps on the word reach the button's own
        // handler.
        label_->setUserInteractionEnabled(false);
        addSubview(label_);
        // The handler captures a plain pointer to the button and is stored in that same button; a
        // Strong here would make the button keep itself alive.
        setTapHandler([this](UITouch&) { tapped(); });
        return self;
    }
    // "currentTitle": what the button shows.
    Strong<NSString> currentTitle() { return NSString::string(expanded_ ? "Clear" : "\u2297"); }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) {
        // Stops an unchanged state from marking the whole chain of superviews for layout again.
        if (expanded == expanded_) return;
        expanded_ = expanded;
        label_->setHidden(!expanded);
        // The header places the button, wider while it says "Clear".
        for (UIView* v = superviewPtr(); v; v = v->superviewPtr()) v->setNeedsLayout();
        // The cross and the fill strength depend on the state, so the shape must be drawn again as
        // well as resized.
        setNeedsDisplay();
    }
    void setOnClear(std::function<void()> onClear) { onClear_ = std::move(onClear); }

    void layoutSubviews() { label_->setFrame(bounds()); }

    void draw(Canvas& c) override {
        CGRect b = bounds();
        // Half the shorter side rounds the ends fully: 20 by 20 gives a circle of radius 10, and
        // 52 by 20 a pill with the same radius.
        double r = std::min(b.size.width, b.size.height) / 2;
        c.fillRoundedRect(b, r, UIColor::colorWithWhite(1, expanded_ ? 0.6 : 0.35).get());
        // While expanded the label supplies the content, so no cross is drawn.
        if (expanded_) return;
        auto dark = UIColor::colorWithWhite(0.1, 0.9);
        // For a 20 by 20 button the inset is 5.5, so the strokes run between 5.5 and 14.5 and stay
        // within the circle.
        double inset = r * 0.55;
        c.drawLine({inset, inset}, {b.size.width - inset, b.size.height - inset}, dark.get(), 1.5);
        c.drawLine({b.size.width - inset, inset}, {inset, b.size.height - inset}, dark.get(), 1.5);
    }

private:
    void tapped() {
        if (!expanded_) {
            setExpanded(true);
            return;
        }
        auto onClear = onClear_; // clearing may take this button away
        if (onClear) onClear();
    }

    objc::Strong<UILabel> label_;   // "Clear", shown while expanded
    std::function<void()> onClear_; // runs on the confirming tap
    bool expanded_ = false;         // shows "Clear" instead of the cross
};

OBJC_CLASS_DEFINE(SBNotificationCenterClearButton, UIView)
void SBNotificationCenterClearButton::registerMethods(objc::ClassBuilder<SBNotificationCenterClearButton>& b) {
    b.method<&SBNotificationCenterClearButton::initWithFrame>("initWithFrame:");
    b.method<&SBNotificationCenterClearButton::currentTitle>("currentTitle");
    b.method<&SBNotificationCenterClearButton::layoutSubviews>("layoutSubviews");
}

OBJC_CLASS_DEFINE(SBNotificationCenterHeaderView, _SBFVibrantTableViewHeaderFooterView)

namespace {
constexpr double kIconSide = 20;
constexpr double kClearSide = 20;
} // namespace

SBNotificationCenterHeaderView::SBNotificationCenterHeaderView() = default;
SBNotificationCenterHeaderView::~SBNotificationCenterHeaderView() = default;

void SBNotificationCenterHeaderView::registerMethods(objc::ClassBuilder<SBNotificationCenterHeaderView>& b) {
    b.method<&SBNotificationCenterHeaderView::initWithFrame>("initWithFrame:");
    b.method<&SBNotificationCenterHeaderView::setHasClearButton>("setHasClearButton:");
    b.method<&SBNotificationCenterHeaderView::setBackgroundView>("setBackgroundView:");
    b.method<&SBNotificationCenterHeaderView::layoutSubviews>("layoutSubviews");
    b.ivar("_iconImageView", &SBNotificationCenterHeaderView::_iconImageView);
    b.ivar("_titleLabel", &SBNotificationCenterHeaderView::_titleLabel);
    b.ivar("_clearButton", &SBNotificationCenterHeaderView::_clearButton);
}

Strong<objc::Object> SBNotificationCenterHeaderView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (!self) return self;
    _iconImageView = makeView<UIImageView>();
    _iconImageView->setContentMode(static_cast<long>(UIViewContentMode::ScaleAspectFit));
    auto content = contentView();
    content->addSubview(_iconImageView);
    _titleLabel = makeView<UILabel>();
    _titleLabel->setFont(UIFont::boldSystemFontOfSize(15));
    _titleLabel->setTextColor(UIColor::whiteColor());
    content->addSubview(_titleLabel);
    _clearButton = makeView<SBNotificationCenterClearButton>();
    // Matches hasClearButton_ being off at the start; setHasClearButton returns early on an
    // unchanged value and wouldn't hide it.
    _clearButton->setHidden(true);
    content->addSubview(_clearButton);
    return self;
}

void SBNotificationCenterHeaderView::setIconAndTitle(UIImage* icon, const std::string& title) {
    _iconImageView->setImage(icon);
    // The layout looks at this hidden flag to decide whether the title moves left into the icon's
    // place.
    _iconImageView->setHidden(icon == nullptr);
    _titleLabel->setTextString(title);
    setNeedsLayout();
}

void SBNotificationCenterHeaderView::setHasClearButton(bool has) {
    if (hasClearButton_ == has) return;
    hasClearButton_ = has;
    _clearButton->setHidden(!has);
    // Taking the button away also drops a pending confirmation, so when it comes back it shows the
    // cross and needs two taps again.
    if (!has) objc::cast<SBNotificationCenterClearButton>(_clearButton.get())->setExpanded(false);
    setNeedsLayout();
}

// Replaces any earlier handler. An empty one is allowed: the confirming tap then does nothing.
void SBNotificationCenterHeaderView::setClearHandler(std::function<void()> handler) {
    objc::cast<SBNotificationCenterClearButton>(_clearButton.get())->setOnClear(std::move(handler));
}

bool SBNotificationCenterHeaderView::isClearConfirming() const {
    return objc::cast<SBNotificationCenterClearButton>(_clearButton.get())->expanded();
}

void SBNotificationCenterHeaderView::setBackgroundView(UIView* view) {
    // The table header's own background slot: it fills the header under the content.
    objc::sendSuper(this, classObject(), "setBackgroundView:"_sel, view);
    setNeedsLayout();
}

void SBNotificationCenterHeaderView::layoutSubviews() {
    objc::sendSuper(this, classObject(), "layoutSubviews"_sel);
    CGRect b = bounds();
    double x = 12;
    if (!_iconImageView->isHidden()) {
        _iconImageView->setFrame(CGRectMake(x, (b.size.height - kIconSide) / 2, kIconSide, kIconSide));
        // With an icon the title starts at 40, which is the margin of 12, the icon's 20 and a gap
        // of 8; without one it starts at 12.
        x += kIconSide + 8;
    }
    double clearWidth = isClearConfirming() ? SBNotificationCenterClearButton::kExpandedWidth : kClearSide;
    // In a header 320 wide the title may reach 308 without a button, 280 beside the cross and 248
    // beside the pill.
    double right = hasClearButton_ ? b.size.width - 12 - clearWidth - 8 : b.size.width - 12;
    // In a very narrow header the right limit can fall left of x, and the title then gets zero
    // width instead of a negative one.
    _titleLabel->setFrame(CGRectMake(x, 0, std::max(0.0, right - x), b.size.height));
    // The right edge stays fixed, so the button grows leftwards: at a width of 320 it starts at
    // 288 as a cross and at 256 as a pill. It is placed even while hidden.
    _clearButton->setFrame(CGRectMake(b.size.width - 12 - clearWidth, (b.size.height - kClearSide) / 2, clearWidth, kClearSide));
}
