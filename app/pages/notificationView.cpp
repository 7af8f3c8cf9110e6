#include "notificationView.h"

#include "app/common/PageContract.h"
#include "app/pages/NotificationSwitches.h"
#include "app/pages/PageProfile.h"
#include "app/pages/PageRows.h"
#include "app/pages/PageSteps.h"
#include "app/pages/SwitchRow.h"
#include "store/ColorValues.h"

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIVisualEffectView.h"

using objc::Strong;
using objc::operator""_sel;

namespace {

constexpr double kPreviewLabelFontSize = 14;
constexpr double kPreviewIconCornerRadius = 6;
constexpr const char* kPreviewIconName = "AppIcon60x60";

} // namespace

// One template serves as the twelve row getters: Index picks the row and Member the view inside
// it. The runtime passes self untyped, so the cast holds only while these functions are registered
// on this class or a subclass.
template <size_t Index, auto Member>
Strong<objc::Object> notificationView::rowProperty(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<notificationView*>(self)->rows_[Index].*Member);
}

// These names are used inside the page too: run sends the effect selectors, the switches send
// changeSwitch: and the timer sends changeColor. Renaming one here without its sender breaks the
// link at run time, not at compile time.
void notificationView::registerMethods(objc::ClassBuilder<notificationView>& b) {
    b.method<&notificationView::loadingStage>("loadingStage");
    b.method<&notificationView::darkBGColor>("darkBGColor");
    b.method<&notificationView::changeSwitch>("changeSwitch:");
    b.method<&notificationView::getDominantColor>("getDominantColor:");
    b.method<&notificationView::changeColor>("changeColor");
    b.method<&notificationView::startTimer>("startTimer");
    b.method<&notificationView::stopTimer>("stopTimer");
    b.method<&notificationView::addGlow>("addGlow");
    b.method<&notificationView::removeGlow>("removeGlow");
    b.method<&notificationView::setDominantColor>("setDominantColor");
    b.method<&notificationView::removeDominantColor>("removeDominantColor");

    b.getter<&notificationView::colorChanger_>("colorChanger");
    b.getter<&notificationView::contentScrollView_>("contentScrollView");
    b.getter<&notificationView::backLayer_>("previewNotificationBannerBackLayer");
    b.getter<&notificationView::previewBlur_>("previewNotificationBanner");
    b.getter<&notificationView::stripView_>("notificationBannerHeaderColorView");
    b.getter<&notificationView::headerBlur_>("notificationBannerHeaderBlur");
    b.getter<&notificationView::previewIcon_>("notificationPreviewIcon");
    b.getter<&notificationView::previewLabel_>("notificationPreviewLabel");
    // The index is the row's tag, because buildRow files each row under rows_[tag]. A row whose
    // tag changes in kNotificationRows needs the same change here, or these names hand out another
    // row's views.
    b.function("glowSwitchView", &rowProperty<0, &Row::view>);
    b.function("glowSwitch", &rowProperty<0, &Row::toggle>);
    b.function("glowSwitchLabel", &rowProperty<0, &Row::label>);
    b.function("unicornEffectView", &rowProperty<1, &Row::view>);
    b.function("unicornEffectSwitch", &rowProperty<1, &Row::toggle>);
    b.function("unicornEffectLabel", &rowProperty<1, &Row::label>);
    b.function("autoColorView", &rowProperty<2, &Row::view>);
    b.function("autoColorSwitch", &rowProperty<2, &Row::toggle>);
    b.function("autoColorLabel", &rowProperty<2, &Row::label>);
    b.function("closeButtonView", &rowProperty<3, &Row::view>);
    b.function("closeButtonSwitch", &rowProperty<3, &Row::toggle>);
    b.function("closeButtonLabel", &rowProperty<3, &Row::label>);
}
OBJC_CLASS_DEFINE(notificationView, UIView)

notificationView::notificationView() = default;
notificationView::~notificationView() = default;

// Gives null for a tag outside the array. The range is checked as a signed long, since -1 cast to
// size_t first would become a huge index.
UISwitch* notificationView::rowSwitch(long tag) const {
    return tag >= 0 && tag < static_cast<long>(rows_.size()) ? rows_[static_cast<size_t>(tag)].toggle.get() : nullptr;
}

// Building

void notificationView::loadingStage() {
    // The order matters: the scroll view is inserted below backLayer_, so the preview must exist
    // by then, and the rows come last because a switch that starts on draws its effect on the
    // strip at once.
    CGRect frame = objc::send<CGRect>(this, "frame"_sel);
    buildPreview(frame);

    // Uses bounds, not frame, because a subview is placed in the page's own coordinates; the
    // frame's origin would shift it a second time.
    contentScrollView_ = makeView<UIScrollView>(objc::send<CGRect>(this, "bounds"_sel));
    // The content is 20 points taller than the page, so a page 548 high gets 568 and can scroll
    // even when its rows would fit.
    objc::send(contentScrollView_, "setContentSize:"_sel, CGSizeMake(frame.size.width, frame.size.height + 20));
    objc::send(contentScrollView_, "setAlwaysBounceVertical:"_sel, true);
    objc::send(contentScrollView_, "setAlwaysBounceHorizontal:"_sel, false);
    // Under the preview, which stays put while the rows scroll.
    objc::send(this, "insertSubview:belowSubview:"_sel, contentScrollView_.get(), backLayer_.get());

    // All states are read once, before the first row, and picked by tag, so the order of
    // kNotificationRows does not affect which switch gets which state.
    app::NotificationInitialState initial = app::NotificationInitialState::read(store_);
    for (const app::NotificationSwitchRow& rowInfo : app::kNotificationRows)
        buildRow(rowInfo, frame.size.width, initial.on[static_cast<size_t>(rowInfo.tag)]);
}

void notificationView::buildPreview(CGRect frame) {
    double width = frame.size.width;
    backLayer_ = makeView<UIView>(app::notificationPreviewFrame(width));
    objc::send(backLayer_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    objc::send(this, "insertSubview:atIndex:"_sel, backLayer_.get(), 1L);

    previewBlur_ = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleDark).get());
    objc::send(previewBlur_, "setFrame:"_sel, objc::send<CGRect>(backLayer_, "bounds"_sel));
    objc::send(backLayer_, "insertSubview:atIndex:"_sel, previewBlur_.get(), 0L);

    // No colour until an effect gives it one.
    stripView_ = makeView<UIView>(app::notificationStripFrame(width));
    objc::send(stripView_, "setAlpha:"_sel, app::kNotificationStripAlpha);
    objc::send(backLayer_, "insertSubview:atIndex:"_sel, stripView_.get(), 1L);

    headerBlur_ = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight).get());
    objc::send(headerBlur_, "setFrame:"_sel, objc::send<CGRect>(stripView_, "bounds"_sel));
    objc::send(backLayer_, "insertSubview:atIndex:"_sel, headerBlur_.get(), 2L);
    Strong<UIView> header = headerBlur_->contentView();

    previewIcon_ = UIImageView::create(UIImage::imageNamed(kPreviewIconName).get());
    objc::send(previewIcon_, "setFrame:"_sel, app::kNotificationPreviewIcon);
    objc::send(objc::send<Strong<objc::Object>>(previewIcon_, "layer"_sel), "setCornerRadius:"_sel, kPreviewIconCornerRadius);
    objc::send(header, "addSubview:"_sel, previewIcon_.get());

    previewLabel_ = makeView<UILabel>(app::kNotificationPreviewLabel);
    objc::send(previewLabel_, "setText:"_sel, NSString::string(app::localized(app::kTestBannerKey)).get());
    objc::send(previewLabel_, "setFont:"_sel, UIFont::boldSystemFontOfSize(kPreviewLabelFontSize).get());
    objc::send(previewLabel_, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(header, "addSubview:"_sel, previewLabel_.get());
}

void notificationView::buildRow(const app::NotificationSwitchRow& rowInfo, double width, bool on) {
    Row& row = rows_[static_cast<size_t>(rowInfo.tag)];
    app::SwitchRow built = app::SwitchRow::build(CGRectMake(0, rowInfo.y, width, app::kRowHeight), rowInfo.label, this,
                                                 "changeSwitch:", rowInfo.tag);
    row.view = built.panel;
    row.toggle = built.toggle;
    row.label = built.caption;
    objc::send(contentScrollView_, "addSubview:"_sel, row.view.get());

    // The switch mirrors its file as the row is built; an effect on shows at once.
    if (!on) return;
    objc::send(row.toggle, "setOn:animated:"_sel, true, true);
    if (rowInfo.onStep) app::PageSteps::run({*rowInfo.onStep}, this, row.toggle.get(), nullptr);
}

objc::Strong<UIColor> notificationView::darkBGColor() { return app::darkBGColor(); }

objc::Strong<UIColor> notificationView::getDominantColor(UIImage* image) { return store::dominantColor(image); }

// The switches

void notificationView::changeSwitch(UISwitch* sender) {
    if (!sender) return;
    std::optional<app::SwitchPlan> plan =
        app::notificationSwitchPlan(objc::send<long>(sender, "tag"_sel), objc::send<bool>(sender, "isOn"_sel));
    if (!plan) return;
    app::PageSteps::run(plan->before, this, sender, nullptr);
    bool done = plan->file.apply(store_);
    app::PageSteps::run(done ? plan->onSuccess : plan->onFailure, this, sender, nullptr);
}

// The preview

void notificationView::changeColor() { apply(preview_.changeColor()); }
// Like its neighbours, this holds no logic: preview_ chooses the effects and apply carries them
// out. Only the two remove methods also hand over store_.
void notificationView::startTimer() { apply(preview_.startTimer()); }
void notificationView::stopTimer() { apply(preview_.stopTimer()); }
void notificationView::addGlow() { apply(preview_.addGlow()); }
void notificationView::removeGlow() { apply(preview_.removeGlow(store_)); }
void notificationView::setDominantColor() { apply(preview_.setDominantColor()); }
void notificationView::removeDominantColor() { apply(preview_.removeDominantColor(store_)); }

void notificationView::apply(const std::vector<app::PreviewEffect>& effects) {
    using E = app::PreviewEffect;
    Strong<objc::Object> layer = objc::send<Strong<objc::Object>>(stripView_, "layer"_sel);
    for (E effect : effects) {
        switch (effect) {
        case E::StripRandom:
            setStripColor(store::randomColor().get());
            break;
        case E::StripDominant: {
            Strong<UIImage> icon = objc::send<Strong<UIImage>>(previewIcon_, "image"_sel);
            setStripColor(objc::cast<UIColor>(objc::send<Strong<objc::Object>>(this, "getDominantColor:"_sel, icon.get())).get());
            break;
        }
        case E::StripDark:
            setStripColor(darkBGColor().get());
            break;
        case E::ScheduleTimer:
            // One timer at a time: a second start would leave the first ticking for good.
            if (colorChanger_) colorChanger_->invalidate();
            colorChanger_ =
                NSTimer::scheduledTimerWithTimeInterval(app::kNotificationTimerInterval, this, "changeColor"_sel, nullptr, true);
            break;
        case E::InvalidateTimer:
            if (colorChanger_) colorChanger_->invalidate();
            colorChanger_ = nullptr;
            break;
        case E::GlowOn:
            objc::send(layer, "setShadowOffset:"_sel, app::kNotificationGlowOffset);
            objc::send(layer, "setShadowOpacity:"_sel, static_cast<float>(app::kNotificationGlowOpacity));
            objc::send(layer, "setShadowRadius:"_sel, app::kNotificationGlowRadius);
            break;
        case E::GlowOff:
            objc::send(layer, "setShadowOpacity:"_sel, 0.0f);
            break;
        }
    }
}

void notificationView::setStripColor(UIColor* color) {
    objc::send(stripView_, "setBackgroundColor:"_sel, color);
    objc::send(objc::send<Strong<objc::Object>>(stripView_, "layer"_sel), "setShadowColor:"_sel, color);
}
