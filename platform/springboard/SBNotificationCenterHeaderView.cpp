#include "SBNotificationCenterHeaderView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using objc::operator""_sel;

using objc::Strong;

// The clear button: a translucent circle with a cross.
class SBNotificationCenterClearButton : public UIView {
    OBJC_CLASS_DECLARE(SBNotificationCenterClearButton)
public:
    void draw(Canvas& c) override {
        CGRect b = bounds();
        double r = std::min(b.size.width, b.size.height) / 2;
        c.fillRoundedRect(b, r, UIColor::colorWithWhite(1, 0.35).get());
        auto dark = UIColor::colorWithWhite(0.1, 0.9);
        double inset = r * 0.55;
        c.drawLine({inset, inset}, {b.size.width - inset, b.size.height - inset}, dark.get(), 1.5);
        c.drawLine({b.size.width - inset, inset}, {inset, b.size.height - inset}, dark.get(), 1.5);
    }
};

OBJC_CLASS_DEFINE(SBNotificationCenterClearButton, UIView)
void SBNotificationCenterClearButton::registerMethods(objc::ClassBuilder<SBNotificationCenterClearButton>&) {}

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
    _clearButton->setHidden(true);
    content->addSubview(_clearButton);
    return self;
}

void SBNotificationCenterHeaderView::setIconAndTitle(UIImage* icon, const std::string& title) {
    _iconImageView->setImage(icon);
    _iconImageView->setHidden(icon == nullptr);
    _titleLabel->setTextString(title);
    setNeedsLayout();
}

void SBNotificationCenterHeaderView::setHasClearButton(bool has) {
    if (hasClearButton_ == has) return;
    hasClearButton_ = has;
    _clearButton->setHidden(!has);
    setNeedsLayout();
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
        x += kIconSide + 8;
    }
    double right = hasClearButton_ ? b.size.width - 12 - kClearSide - 8 : b.size.width - 12;
    _titleLabel->setFrame(CGRectMake(x, 0, std::max(0.0, right - x), b.size.height));
    _clearButton->setFrame(CGRectMake(b.size.width - 12 - kClearSide, (b.size.height - kClearSide) / 2, kClearSide, kClearSide));
}
