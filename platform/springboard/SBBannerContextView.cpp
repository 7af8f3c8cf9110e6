#include "SBBannerContextView.h"

#include "BBBulletin.h"
#include "SBBulletinListItem.h"
#include "SBDefaultBannerTextView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/_UIBackdropView.h"

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(SBBannerContextView, UIView)

namespace {
constexpr long kBannerBackdropStyle = 2030; // dark
constexpr double kCornerRadius = 12;
constexpr double kIconSide = 24;
} // namespace

SBBannerContextView::SBBannerContextView() = default;
SBBannerContextView::~SBBannerContextView() = default;

// These strings are what senders use: SBBulletinBannerController sends three of them and
// layoutSubviews a fourth, so a name changed here has to change there too.
void SBBannerContextView::registerMethods(objc::ClassBuilder<SBBannerContextView>& b) {
    b.method<&SBBannerContextView::initWithFrame>("initWithFrame:");
    b.method<&SBBannerContextView::setBannerContextWithReplaceReason>("setBannerContext:withReplaceReason:");
    b.method<&SBBannerContextView::noteWillAppear>("noteWillAppear");
    b.method<&SBBannerContextView::_layoutBackdropView>("_layoutBackdropView");
    b.method<&SBBannerContextView::noteDidDismissWithReason>("noteDidDismissWithReason:");
    b.method<&SBBannerContextView::layoutSubviews>("layoutSubviews");
    b.ivar("_backdrop", &SBBannerContextView::_backdrop);
    b.ivar("_iconImageView", &SBBannerContextView::_iconImageView);
    b.ivar("_textView", &SBBannerContextView::_textView);
    b.ivar("_bannerContext", &SBBannerContextView::_bannerContext);
}

Strong<objc::Object> SBBannerContextView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (!self) return self;
    // A corner radius alone does not cut subviews, so without clipping the backdrop would show
    // square corners.
    setClipsToBounds(true);
    layerPtr()->setCornerRadius(kCornerRadius);
    _backdrop = _UIBackdropView::create(kBannerBackdropStyle);
    if (_backdrop) {
        auto settings = _backdrop->inputSettings();
        settings->setColorTint(UIColor::colorWithWhite(0.06, 1));
        settings->setColorTintAlpha(0.72);
        // Out of sight until _layoutBackdropView gives it the banner's shape.
        _backdrop->setHidden(true);
        _backdrop->setFrame(CGRectZero);
        // Added first, so it lies beneath the icon and the texts.
        addSubview(_backdrop);
    }
    _iconImageView = makeView<UIImageView>();
    _iconImageView->setContentMode(static_cast<long>(UIViewContentMode::ScaleAspectFit));
    addSubview(_iconImageView);
    _textView = makeView<SBDefaultBannerTextView>();
    if (_textView) addSubview(_textView);
    return self;
}

// Reads the item, its icon and its bulletin by sending messages, so it relies on the names
// SBBannerContext and SBBulletinListItem register. The reason is not used.
void SBBannerContextView::setBannerContextWithReplaceReason(objc::Object* context, long) {
    _bannerContext = objc::cast<SBBannerContext>(context);
    auto item = objc::send<Strong<objc::Object>>(context, "item"_sel);
    auto icon = objc::send<Strong<UIImage>>(item, "iconImage"_sel);
    _iconImageView->setImage(icon);
    auto bulletin = objc::send<Strong<objc::Object>>(item, "activeBulletin"_sel);
    auto title = objc::send<Strong<NSString>>(bulletin, "title"_sel);
    auto message = objc::send<Strong<NSString>>(bulletin, "message"_sel);
    // A missing title or message is passed on as a null pointer, which keeps it apart from one
    // that is there but empty.
    std::string t = title ? title->str() : std::string(), m = message ? message->str() : std::string();
    if (_textView) _textView->setTexts(title ? &t : nullptr, message ? &m : nullptr);
    setNeedsLayout();
}

// Clears dismissed_ as well, so a view that is shown again counts as visible.
void SBBannerContextView::noteWillAppear() {
    appeared_ = true;
    dismissed_ = false;
}

// Sets the frame before unhiding, so the backdrop does not show at its initial zero size. It runs
// on each layout and so follows a change of bounds.
void SBBannerContextView::_layoutBackdropView() {
    if (!_backdrop) return;
    _backdrop->setFrame(bounds());
    _backdrop->setHidden(false);
}

void SBBannerContextView::noteDidDismissWithReason(long) { dismissed_ = true; }

void SBBannerContextView::layoutSubviews() {
    // Sent by name instead of called, so an implementation put in its place at run time is the one
    // that runs.
    objc::send(this, "_layoutBackdropView"_sel);
    CGRect b = bounds();
    _iconImageView->setFrame(CGRectMake(12, 12, kIconSide, kIconSide));
    // In a banner of 304 by 68 the texts get 304 - 46 - 10 = 248 by 68 - 16 = 52. They start 10 to
    // the right of the icon, which ends at 12 + 24 = 36.
    if (_textView) _textView->setFrame(CGRectMake(46, 9, b.size.width - 46 - 10, b.size.height - 16));
}
