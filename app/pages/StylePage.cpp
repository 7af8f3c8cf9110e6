#include "app/pages/StylePage.h"

#include "app/common/PageContract.h"
#include "app/pages/AlphaEntry.h"
#include "app/pages/PageInitialState.h"
#include "app/pages/PagePreview.h"
#include "app/pages/PageSteps.h"
#include "app/pages/PageSwitches.h"
#include "app/pages/SwitchRow.h"
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"
#include "store/ColorValues.h"
#include "store/TintedBackdrop.h"

#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"

using objc::Strong;
using objc::operator""_sel;
using app::GroupKind;
using app::localized;
using app::PageRow;

// The field is a template argument, so each property gets its own plain function with the
// signature the runtime calls, and no lookup by name is needed.
template <class T, objc::Strong<T> StylePage::*M>
Strong<objc::Object> StylePage::getProperty(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<StylePage*>(self)->*M);
}

template <class T, objc::Strong<T> StylePage::*M>
void StylePage::setProperty(objc::Object* self, objc::SEL, objc::Object* value) {
    static_cast<StylePage*>(self)->*M = Strong<T>(objc::cast<T>(value));
}

#define STYLE_PAGE_PROPERTY(T, name, setter)                                                                                     \
    b.function(#name, &StylePage::getProperty<T, &StylePage::name##_>);                                                          \
    b.function(setter, &StylePage::setProperty<T, &StylePage::name##_>);

// These selector strings are the ones the class sends to itself and hands out as button, switch
// and timer actions, so a name changed here must change there too. The alertView and
// imagePickerController entries answer delegate calls, whose names UIKit fixes.
void StylePage::registerMethods(objc::ClassBuilder<StylePage>& b) {
    b.method<&StylePage::darkBGColor>("darkBGColor");
    b.method<&StylePage::getDominantColor>("getDominantColor:");
    b.method<&StylePage::changeColorWithImage>("changeColorWithImage:");
    b.method<&StylePage::changeColor>("changeColor");
    b.method<&StylePage::resetBannerText>("resetBannerText");
    b.method<&StylePage::resetBlur>("resetBlur");
    b.method<&StylePage::stopTimer>("stopTimer");
    b.method<&StylePage::startTimer>("startTimer");
    b.method<&StylePage::updateBlurAlpha>("updateBlurAlpha");
    b.method<&StylePage::updateColorAlphaLabel>("updateColorAlphaLabel");
    b.method<&StylePage::loadingStage>("loadingStage");
    b.method<&StylePage::performTextColorPicker>("performTextColorPicker:");
    b.method<&StylePage::colorPickerReturnedWithTextColor>("colorPickerReturnedWithTextColor:");
    b.method<&StylePage::performColorPicker>("performColorPicker:");
    b.method<&StylePage::colorPickerReturnedWithColor>("colorPickerReturnedWithColor:");
    b.method<&StylePage::grabTextColor>("grabTextColor");
    b.method<&StylePage::grabColor>("grabColor");
    b.method<&StylePage::grabAlpha>("grabAlpha");
    b.method<&StylePage::changeColorAlpha>("changeColorAlpha");
    b.method<&StylePage::alertViewClickedButtonAtIndex>("alertView:clickedButtonAtIndex:");
    b.method<&StylePage::changeSwitch>("changeSwitch:");
    b.method<&StylePage::photoLibrary>("photoLibrary:");
    b.method<&StylePage::imagePickerControllerDidFinishPickingImageEditingInfo>(
        "imagePickerController:didFinishPickingImage:editingInfo:");
    b.method<&StylePage::imagePickerControllerDidCancel>("imagePickerControllerDidCancel:");

    STYLE_PAGE_PROPERTY(UIView, previewBanner, "setPreviewBanner:")
    STYLE_PAGE_PROPERTY(UIImageView, bannerIcon, "setBannerIcon:")
    STYLE_PAGE_PROPERTY(UILabel, bannerLabel, "setBannerLabel:")
    STYLE_PAGE_PROPERTY(UILabel, bannerDetailedLabel, "setBannerDetailedLabel:")
    STYLE_PAGE_PROPERTY(_UIBackdropView, backdropBlur, "setBackdropBlur:")
    STYLE_PAGE_PROPERTY(NSTimer, colorChanger, "setColorChanger:")
    STYLE_PAGE_PROPERTY(UIImage, SelectedImage, "setSelectedImage:")
    STYLE_PAGE_PROPERTY(UIScrollView, contentScrollView, "setContentScrollView:")
    STYLE_PAGE_PROPERTY(UIButton, photoLibraryButton, "setPhotoLibraryButton:")
    STYLE_PAGE_PROPERTY(UIButton, photoSaveButton, "setPhotoSaveButton:")
    STYLE_PAGE_PROPERTY(UIButton, photoCancelButton, "setPhotoCancelButton:")
    STYLE_PAGE_PROPERTY(UIButton, photoDeleteButton, "setPhotoDeleteButton:")
    STYLE_PAGE_PROPERTY(UIView, switchView, "setSwitchView:")
    STYLE_PAGE_PROPERTY(UISwitch, UnicornEffect, "setUnicornEffect:")
    STYLE_PAGE_PROPERTY(UILabel, UnicornLabel, "setUnicornLabel:")
    STYLE_PAGE_PROPERTY(UIView, switchView2, "setSwitchView2:")
    STYLE_PAGE_PROPERTY(UISwitch, AutoColor, "setAutoColor:")
    STYLE_PAGE_PROPERTY(UILabel, AutoColorLabel, "setAutoColorLabel:")
    STYLE_PAGE_PROPERTY(UIButton, colorAlphaButton, "setColorAlphaButton:")
    STYLE_PAGE_PROPERTY(UIAlertView, colorAlpha, "setColorAlpha:")
    STYLE_PAGE_PROPERTY(UIButton, blurColorButton, "setBlurColorButton:")
    STYLE_PAGE_PROPERTY(UIButton, blurColorSaveButton, "setBlurColorSaveButton:")
    STYLE_PAGE_PROPERTY(UIButton, blurColorCancelButton, "setBlurColorCancelButton:")
    STYLE_PAGE_PROPERTY(UIButton, blurColorDeleteButton, "setBlurColorDeleteButton:")
    STYLE_PAGE_PROPERTY(UIColor, bannerColor, "setBannerColor:")
    STYLE_PAGE_PROPERTY(ColorPicker, colorPicker, "setColorPicker:")
    STYLE_PAGE_PROPERTY(UIButton, textColorButton, "setTextColorButton:")
    STYLE_PAGE_PROPERTY(UIButton, textColorSaveButton, "setTextColorSaveButton:")
    STYLE_PAGE_PROPERTY(UIButton, textColorCancelButton, "setTextColorCancelButton:")
    STYLE_PAGE_PROPERTY(UIButton, textColorDeleteButton, "setTextColorDeleteButton:")
    STYLE_PAGE_PROPERTY(UIColor, textColor, "setTextColor:")
    STYLE_PAGE_PROPERTY(ColorPickerTextExtension, textColorPicker, "setTextColorPicker:")
}
#undef STYLE_PAGE_PROPERTY
OBJC_CLASS_DEFINE(StylePage, UIView)

StylePage::StylePage(const app::PageProfile& profile) : profile_(&profile) {
    auto add = [&](GroupKind kind, std::array<ButtonSlot, 4> buttons, ColorSlot pending) {
        groups_.push_back({app::groupSetup(kind, profile), app::ButtonGroup(kind, app::GroupState::Empty), buttons, pending});
    };
    add(GroupKind::Picture,
        {&StylePage::photoLibraryButton_, &StylePage::photoSaveButton_, &StylePage::photoCancelButton_,
         &StylePage::photoDeleteButton_},
        nullptr);
    add(GroupKind::BackgroundColor,
        {&StylePage::blurColorButton_, &StylePage::blurColorSaveButton_, &StylePage::blurColorCancelButton_,
         &StylePage::blurColorDeleteButton_},
        &StylePage::bannerColor_);
    add(GroupKind::TextColor,
        {&StylePage::textColorButton_, &StylePage::textColorSaveButton_, &StylePage::textColorCancelButton_,
         &StylePage::textColorDeleteButton_},
        &StylePage::textColor_);
}

StylePage::~StylePage() = default;

Strong<ColorPicker> StylePage::colorPicker() { return colorPicker_; }
void StylePage::setColorPicker(ColorPicker* picker) { colorPicker_ = picker; }
Strong<ColorPickerTextExtension> StylePage::textColorPicker() { return textColorPicker_; }
void StylePage::setTextColorPicker(ColorPickerTextExtension* picker) { textColorPicker_ = picker; }

StylePage::Group& StylePage::group(GroupKind kind) { return groups_[static_cast<size_t>(kind)]; }
app::GroupState StylePage::groupState(GroupKind kind) const { return groups_[static_cast<size_t>(kind)].logic.state(); }

// A view that is in no window falls back to the key window; with neither, the result is null.
// Pickers and segues start from this controller because a view cannot present one itself.
Strong<objc::Object> StylePage::rootViewController() {
    UIWindow* w = window();
    if (!w) w = UIWindow::keyWindow();
    return w ? Strong<objc::Object>(objc::send<Strong<objc::Object>>(w, "rootViewController"_sel)) : nullptr;
}

// The preview

Strong<UIColor> StylePage::darkBGColor() { return app::darkBGColor(); }

Strong<UIColor> StylePage::getDominantColor(UIImage* image) { return store::dominantColor(image); }

void StylePage::changeColorWithImage(UIImage* image) {
    setTint(objc::send<Strong<UIColor>>(this, "getDominantColor:"_sel, image).get());
}

void StylePage::changeColor() { setTint(store::randomColor().get()); }

// Does nothing before loadingStage has made the backdrop, so callers need no check of their own.
void StylePage::setTint(UIColor* color) {
    if (backdropBlur_) backdropBlur_->inputSettings()->setColorTint(color);
}

void StylePage::setPreviewTextColor(UIColor* color) {
    objc::send(bannerLabel_, "setTextColor:"_sel, color);
    objc::send(bannerDetailedLabel_, "setTextColor:"_sel, color);
}

void StylePage::resetBannerText() {
    app::PreviewTextColor c = app::resetBannerTextColor(store_, *profile_);
    if (c.white) return setPreviewTextColor(UIColor::whiteColor().get());
    Strong<UIColor> color = c.color ? store::colorFromRgb8(*c.color) : nullptr;
    setPreviewTextColor(color.get());
}

void StylePage::resetBlur() {
    app::BlurTint t = app::resetBlurTint(store_, *profile_);
    switch (t.source) {
    case app::BlurTint::Source::Picture: {
        // The picture drawn stretched at the preview's size, its dominant colour the tint.
        CGSize size = objc::send<CGRect>(previewBanner_, "bounds"_sel).size;
        Strong<UIImage> drawn = previewPicture_.drawing(store_, profile_->picture, size);
        objc::send(this, "changeColorWithImage:"_sel, drawn.get());
        return;
    }
    case app::BlurTint::Source::Color:
        return setTint(t.color ? store::colorFromRgb8(*t.color).get() : nullptr);
    case app::BlurTint::Source::AutoColor: {
        Strong<UIImage> icon = objc::send<Strong<UIImage>>(bannerIcon_, "image"_sel);
        return setTint(objc::send<Strong<UIColor>>(this, "getDominantColor:"_sel, icon.get()).get());
    }
    case app::BlurTint::Source::Clear:
        return setTint(UIColor::clearColor().get());
    }
}

// Repeats until stopped, setting a random tint each time. NSTimer holds its target while
// scheduled, so the page stays alive until stopTimer invalidates it.
void StylePage::startTimer() {
    colorChanger_ = NSTimer::scheduledTimerWithTimeInterval(app::kUnicornInterval, this, "changeColor"_sel, nullptr, true);
}

void StylePage::stopTimer() {
    // The run loop also holds a scheduled timer, so clearing the field alone would leave the
    // colours changing. Without a timer the call does nothing.
    if (colorChanger_) colorChanger_->invalidate();
    colorChanger_ = nullptr;
}

// Takes the strength from the store, not from the dialog's text, so a new value has to be written
// before this is called. The same holds for updateColorAlphaLabel.
void StylePage::updateBlurAlpha() {
    if (backdropBlur_) backdropBlur_->inputSettings()->setColorTintAlpha(app::previewTintAlpha(store_, *profile_));
}

void StylePage::updateColorAlphaLabel() {
    objc::send(colorAlphaButton_, "setTitle:forState:"_sel,
               NSString::string(app::colorAlphaTitle(store_.grabAlpha(profile_->surface))).get(),
               static_cast<unsigned long>(UIControlStateNormal));
}

Strong<NSString> StylePage::grabTextColor() { return NSString::string(store_.appGrabTextColor(profile_->surface)); }
Strong<NSString> StylePage::grabColor() { return NSString::string(store_.grabColor(profile_->surface)); }
Strong<NSString> StylePage::grabAlpha() { return NSString::string(store_.grabAlpha(profile_->surface)); }

// Building

app::PageLayout StylePage::pageLayout() {
    CGSize size = objc::send<CGRect>(this, "frame"_sel).size;
    return app::PageLayout(size.width, size.height);
}

Strong<UIButton> StylePage::rowButton(CGRect frame, long tag, const std::string& title, const char* action) {
    Strong<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    objc::send(button, "setFrame:"_sel, frame);
    objc::send(button, "setTag:"_sel, tag);
    objc::send(button, "setBackgroundColor:"_sel, objc::send<Strong<UIColor>>(this, "darkBGColor"_sel).get());
    objc::send(button, "setTitle:forState:"_sel, NSString::string(title).get(), static_cast<unsigned long>(UIControlStateNormal));
    objc::send(button, "setTitleColor:forState:"_sel, UIColor::whiteColor().get(),
               static_cast<unsigned long>(UIControlStateNormal));
    objc::send(objc::send<Strong<objc::Object>>(button, "titleLabel"_sel), "setFont:"_sel,
               UIFont::fontWithName(app::kRowFont, app::kRowFontSize).get());
    objc::send(button, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this), objc::sel(action),
               static_cast<unsigned long>(UIControlEventTouchUpInside));
    objc::send(contentScrollView_, "addSubview:"_sel, button.get());
    return button;
}

void StylePage::buildGroup(GroupKind kind) {
    Group& g = group(kind);
    app::PageLayout layout = pageLayout();
    const std::array<std::string, 4> titles{g.setup.chooseTitleIsKey ? localized(g.setup.chooseTitle) : g.setup.chooseTitle,
                                            localized(app::kSaveKey), localized(app::kCancelKey), localized(g.setup.deleteKey)};
    for (long tag = 0; tag < 4; ++tag) {
        Strong<UIButton> button =
            rowButton(layout.groupButton(g.setup.row, tag), tag, titles[static_cast<size_t>(tag)], g.setup.action);
        objc::send(button, "setAlpha:"_sel, 0.0);
        this->*g.buttons[static_cast<size_t>(tag)] = button;
    }
}

Strong<UIView> StylePage::buildSwitchRow(PageRow row, long tag, const char* caption, Strong<UISwitch>& sw,
                                         Strong<UILabel>& label) {
    app::PageLayout layout = pageLayout();
    // Both switches sit where the unicorn panel's width puts them.
    double switchX = layout.switchOrigin().x;
    if (switchView_) switchX = objc::send<CGRect>(switchView_, "frame"_sel).size.width - app::kSwitchInset;
    app::SwitchRow built = app::SwitchRow::build(layout.row(row), switchX, caption, this, "changeSwitch:", tag);
    sw = built.toggle;
    label = built.caption;
    objc::send(contentScrollView_, "addSubview:"_sel, built.panel.get());
    return built.panel;
}

void StylePage::loadingStage() {
    app::PageLayout layout = pageLayout();
    app::PageInitialState initial = app::PageInitialState::read(store_, *profile_);

    previewBanner_ = makeView<UIView>(layout.previewBanner());
    objc::send(previewBanner_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    objc::send(this, "addSubview:"_sel, previewBanner_.get());

    // The same backdrop as the extension gives banners and lock-screen cells, clear until
    // resetBlur or the unicorn timer gives it a colour.
    backdropBlur_ = store::insertTintedBackdrop(initial.backdrop, previewBanner_.get());

    bannerIcon_ = UIImageView::create(UIImage::imageNamed(app::kPreviewIcon).get());
    objc::send(bannerIcon_, "setFrame:"_sel, layout.previewIcon());
    bannerIcon_->layerPtr()->setCornerRadius(6);
    objc::send(previewBanner_, "addSubview:"_sel, bannerIcon_.get());

    bannerLabel_ = makeView<UILabel>(layout.previewTitle());
    objc::send(bannerLabel_, "setText:"_sel, NSString::string(localized(app::kTestBannerKey)).get());
    objc::send(bannerLabel_, "setFont:"_sel, UIFont::boldSystemFontOfSize(14).get());
    objc::send(bannerLabel_, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(previewBanner_, "addSubview:"_sel, bannerLabel_.get());
    bannerDetailedLabel_ = makeView<UILabel>(layout.previewDetail());
    objc::send(bannerDetailedLabel_, "setText:"_sel, NSString::string(app::kPreviewSecondLine).get());
    objc::send(bannerDetailedLabel_, "setFont:"_sel, UIFont::systemFontOfSize(12).get());
    objc::send(bannerDetailedLabel_, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(previewBanner_, "addSubview:"_sel, bannerDetailedLabel_.get());

    contentScrollView_ = makeView<UIScrollView>(objc::send<CGRect>(this, "bounds"_sel));
    objc::send(contentScrollView_, "setContentSize:"_sel, layout.scrollContentSize());
    objc::send(contentScrollView_, "setAlwaysBounceVertical:"_sel, true);
    objc::send(contentScrollView_, "setAlwaysBounceHorizontal:"_sel, false);
    objc::send(this, "insertSubview:belowSubview:"_sel, contentScrollView_.get(), previewBanner_.get());

    // Each row, then its state from the store.
    buildGroup(GroupKind::Picture);
    if (initial.picture == app::GroupState::Saved) objc::send(this, "resetBlur"_sel);
    group(GroupKind::Picture).logic = app::ButtonGroup(GroupKind::Picture, initial.picture);
    setGroupAlphas(group(GroupKind::Picture), app::groupAlphas(initial.picture));

    switchView_ = buildSwitchRow(PageRow::Unicorn, app::kUnicornSwitchTag, app::kUnicornCaption, UnicornEffect_, UnicornLabel_);
    if (initial.unicornOn) {
        objc::send(UnicornEffect_, "setOn:animated:"_sel, true, true);
        objc::send(this, "startTimer"_sel);
    }

    colorAlphaButton_ = rowButton(layout.row(PageRow::Alpha), 0, initial.alphaTitle, "changeColorAlpha");

    buildGroup(GroupKind::BackgroundColor);
    if (initial.color == app::GroupState::Saved) objc::send(this, "resetBlur"_sel);
    group(GroupKind::BackgroundColor).logic = app::ButtonGroup(GroupKind::BackgroundColor, initial.color);
    setGroupAlphas(group(GroupKind::BackgroundColor), app::groupAlphas(initial.color));

    buildGroup(GroupKind::TextColor);
    if (initial.textColor == app::GroupState::Saved) objc::send(this, "resetBannerText"_sel);
    group(GroupKind::TextColor).logic = app::ButtonGroup(GroupKind::TextColor, initial.textColor);
    setGroupAlphas(group(GroupKind::TextColor), app::groupAlphas(initial.textColor));

    switchView2_ =
        buildSwitchRow(PageRow::AutoColor, app::kAutoColorSwitchTag, app::kAutoColorCaption, AutoColor_, AutoColorLabel_);
    if (initial.autoColorOn) {
        objc::send(AutoColor_, "setOn:animated:"_sel, true, true);
        objc::send(this, "resetBlur"_sel);
    }
}

// The button groups

void StylePage::setGroupAlphas(Group& g, const app::GroupAlphas& a) {
    // This order has to match the button slots given in the constructor, because both are walked
    // with the same index.
    const std::array<double, 4> alphas{a.choose, a.save, a.cancel, a.remove};
    for (size_t k = 0; k < 4; ++k) objc::send(this->*g.buttons[k], "setAlpha:"_sel, alphas[k]);
}

void StylePage::showAlert(const std::string& title, const std::string& message) {
    app::PageSteps::showAlert(title, message, this);
}

void StylePage::apply(Group& g, const app::GroupOutcome& o) {
    switch (o.alert) {
    case app::PageAlert::None:
        break;
    case app::PageAlert::Saved:
        showAlert(localized(g.setup.savedKey), app::kSuccessMessage);
        break;
    case app::PageAlert::ErrorSaving:
        showAlert(localized(app::kErrorSavingKey), app::kFailureMessage);
        break;
    case app::PageAlert::ErrorDeleting:
        showAlert(localized(app::kErrorDeletingKey), app::kFailureMessage);
        break;
    }
    if (o.alert == app::PageAlert::ErrorSaving || o.alert == app::PageAlert::ErrorDeleting) return; // nothing moves
    if (!o.animated) return setGroupAlphas(g, o.alphas);
    Strong<StylePage> self(this);
    GroupKind kind = g.logic.kind();
    UIView::animateWithDuration(
        app::kGroupAnimationDuration, [self, kind, a = o.alphas] { self->setGroupAlphas(self->group(kind), a); },
        [self, kind, clears = o.clearsPending](bool) {
            if (clears) self->clearPending(self->group(kind));
        });
}

// Drops the pending value, then redraws the preview from the store. If the value was saved first,
// the reset finds it there; if not, the earlier stored choice comes back.
void StylePage::clearPending(Group& g) {
    if (g.pending) this->*g.pending = nullptr;
    else SelectedImage_ = nullptr;
    objc::send(this, g.setup.resetsText ? "resetBannerText"_sel : "resetBlur"_sel);
}

bool StylePage::saveGroup(const Group& g) {
    if (!g.pending) {
        if (!store_.writePicture(g.setup.file, SelectedImage_.get())) return false;
        // The preview's drawing of the new file, from the picture in hand rather than decoded
        // back from the file at the next resetBlur.
        previewPicture_.saved(g.setup.file, SelectedImage_.get(), objc::send<CGRect>(previewBanner_, "bounds"_sel).size);
        return true;
    }
    std::optional<std::string> hex = store::hexTextFromColor((this->*g.pending).get());
    return hex && store_.writeText(g.setup.file, *hex);
}

void StylePage::groupTapped(GroupKind kind, UIButton* sender) {
    if (!sender) return;
    Group& g = group(kind);
    switch (app::groupAction(objc::send<long>(sender, "tag"_sel))) {
    case app::GroupAction::Choose:
        if (!g.setup.segue) {
            if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypePhotoLibrary)) return;
            Strong<UIImagePickerController> picker = UIViewController::create<UIImagePickerController>();
            objc::send(picker, "setSourceType:"_sel, static_cast<long>(UIImagePickerControllerSourceTypePhotoLibrary));
            objc::send(picker, "setDelegate:"_sel, static_cast<objc::Object*>(this));
            objc::send(rootViewController(), "presentViewController:animated:completion:"_sel,
                       static_cast<UIViewController*>(picker.get()), true, static_cast<NSBlock*>(nullptr));
            return;
        }
        objc::send(rootViewController(), "performSegueWithIdentifier:sender:"_sel, NSString::string(g.setup.segue).get(),
                   static_cast<objc::Object*>(this));
        return;
    case app::GroupAction::Save:
        return apply(g, g.logic.saved(saveGroup(g)));
    case app::GroupAction::Cancel:
        return apply(g, g.logic.cancelled());
    case app::GroupAction::Delete:
        return apply(g, g.logic.deleted(store_.remove(g.setup.file)));
    case app::GroupAction::None:
        return;
    }
}

void StylePage::photoLibrary(UIButton* sender) { groupTapped(GroupKind::Picture, sender); }
void StylePage::performColorPicker(UIButton* sender) { groupTapped(GroupKind::BackgroundColor, sender); }
void StylePage::performTextColorPicker(UIButton* sender) { groupTapped(GroupKind::TextColor, sender); }

void StylePage::imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController* picker, UIImage* image,
                                                                      NSDictionary*) {
    Group& g = group(GroupKind::Picture);
    SelectedImage_ = image;
    objc::send(this, "changeColorWithImage:"_sel, image);
    apply(g, g.logic.valueArrived());
    objc::send(picker, "dismissViewControllerAnimated:completion:"_sel, true, static_cast<NSBlock*>(nullptr));
}

// No value arrived, so the group, the preview and an earlier pending picture stay as they are.
void StylePage::imagePickerControllerDidCancel(UIImagePickerController* picker) {
    objc::send(picker, "dismissViewControllerAnimated:completion:"_sel, true, static_cast<NSBlock*>(nullptr));
}

void StylePage::colorPickerReturnedWithColor(UIColor* color) {
    Group& g = group(GroupKind::BackgroundColor);
    apply(g, g.logic.valueArrived());
    bannerColor_ = color;
    setTint(color);
}

void StylePage::colorPickerReturnedWithTextColor(UIColor* color) {
    Group& g = group(GroupKind::TextColor);
    apply(g, g.logic.valueArrived());
    textColor_ = color;
    setPreviewTextColor(color);
}

// The alpha dialog

void StylePage::changeColorAlpha() {
    // Cancel gets index 0 and Save index 1. The plain text style supplies the field that
    // alertViewClickedButtonAtIndex reads.
    colorAlpha_ = UIAlertView::create(localized(app::kColorAlphaMessageKey), "", this, localized(app::kCancelKey),
                                      {localized(app::kSaveKey)});
    objc::send(colorAlpha_, "setAlertViewStyle:"_sel, static_cast<long>(UIAlertViewStylePlainTextInput));
    objc::send(colorAlpha_, "setTag:"_sel, app::kAlphaDialogTag);
    objc::send(colorAlpha_, "show"_sel);
}

void StylePage::alertViewClickedButtonAtIndex(UIAlertView* alert, long index) {
    if (index == 0 || !alert) return;
    Strong<UITextField> field = objc::send<Strong<UITextField>>(alert, "textFieldAtIndex:"_sel, 0L);
    Strong<NSString> text = field ? objc::send<Strong<NSString>>(field, "text"_sel) : nullptr;
    app::AlphaEntry::Saved saved = app::AlphaEntry::save(store_, *profile_, text ? text->str() : std::string());
    switch (saved.entry.verdict) {
    case app::AlphaEntry::Verdict::Accepted:
        if (!saved.written) return showAlert(localized(app::kErrorSavingKey), app::kFailureMessage);
        objc::send(this, "updateBlurAlpha"_sel);
        objc::send(this, "updateColorAlphaLabel"_sel);
        return;
    case app::AlphaEntry::Verdict::NotNumeric:
        return showAlert(app::kAlphaAlertTitle, localized(app::kColorAlphaNumericErrorKey));
    case app::AlphaEntry::Verdict::OutOfRange:
        return showAlert(app::kAlphaAlertTitle, localized(app::kColorAlphaErrorKey));
    }
}

// The switches

void StylePage::run(const std::vector<app::PageStep>& steps, UISwitch* sender) { app::PageSteps::run(steps, this, sender, this); }

void StylePage::changeSwitch(UISwitch* sender) {
    if (!sender) return;
    // The switch has already moved when this arrives, so isOn gives the new position. A tag
    // without a plan is ignored.
    std::optional<app::SwitchPlan> plan =
        app::pageSwitchPlan(*profile_, objc::send<long>(sender, "tag"_sel), objc::send<bool>(sender, "isOn"_sel));
    if (!plan) return;
    // These steps run whatever becomes of the file, whose result then selects one of two
    // follow-ups. A ResetBlur among the follow-ups therefore reads the store after the change.
    run(plan->before, sender);
    run(plan->file.apply(store_) ? plan->onSuccess : plan->onFailure, sender);
}
