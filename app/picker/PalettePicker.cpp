#include "app/picker/PalettePicker.h"

#include "app/common/MessageKeys.h"
#include "app/common/PageContract.h"
#include "app/picker/HexEntry.h"
#include "store/ColorValues.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"

using objc::Strong;
using objc::operator""_sel;

// One instantiation per table index: the index is part of the function's type, so a plain function
// pointer can serve as the getter without captured state.
template <size_t K>
Strong<objc::Object> PalettePicker::swatchGetter(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<PalettePicker*>(self)->swatches_[K]);
}

// The fold pairs the property name in row K with the getter for slot K, so reordering the table
// cannot make a name return another swatch's button.
template <size_t... K>
void PalettePicker::registerSwatches(objc::ClassBuilder<PalettePicker>& b, std::index_sequence<K...>) {
    (b.function(app::kPalette[K].property, &PalettePicker::swatchGetter<K>), ...);
}

void PalettePicker::registerMethods(objc::ClassBuilder<PalettePicker>& b) {
    b.method<&PalettePicker::delegate>("delegate");
    b.method<&PalettePicker::setDelegate>("setDelegate:");
    b.method<&PalettePicker::viewDidLoad>("viewDidLoad");
    b.method<&PalettePicker::returnToParent>("returnToParent:");
    b.method<&PalettePicker::changeColorAlpha>("changeColorAlpha");
    b.method<&PalettePicker::alertViewClickedButtonAtIndex>("alertView:clickedButtonAtIndex:");
    b.method<&PalettePicker::hexButton>("hexButton");
    registerSwatches(b, std::make_index_sequence<app::kPalette.size()>());
}
OBJC_CLASS_DEFINE(PalettePicker, UIViewController)

PalettePicker::PalettePicker(const char* callback) : callback_(objc::sel(callback)) {}
PalettePicker::~PalettePicker() = default;

Strong<objc::Object> PalettePicker::delegate() { return delegate_.lock(); }
// Held weakly, so the picker does not keep its presenter alive; once that is gone, delegate()
// returns null.
void PalettePicker::setDelegate(objc::Object* delegate) { delegate_ = objc::Weak<objc::Object>(delegate); }

Strong<UIButton> PalettePicker::hexButton() { return hexButton_; }

Strong<UIButton> PalettePicker::swatch(size_t index) const {
    return index < swatches_.size() ? swatches_[index] : Strong<UIButton>();
}

void PalettePicker::viewDidLoad() {
    // Names PalettePicker rather than the object's own class: instances are subclasses, and the
    // lookup has to start above this method or it would find it again.
    objc::sendSuper(this, PalettePicker::classObject(), "viewDidLoad"_sel);
    Strong<UIView> root = view();
    // Width and status bar height are read once, here; nothing in this class moves the buttons if
    // either changes later.
    double width = objc::send<CGRect>(root, "frame"_sel).size.width;
    double statusBar = objc::send<CGRect>(UIApplication::sharedApplication(), "statusBarFrame"_sel).size.height;
    for (size_t k = 0; k < app::kPalette.size(); ++k) {
        const app::Swatch& s = app::kPalette[k];
        Strong<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        objc::send(button, "setFrame:"_sel, app::swatchFrame(s, width, statusBar));
        // This colour is also the tap's result, since returnToParent reads it back from the
        // button; restyling a swatch's background changes what the delegate gets.
        objc::send(button, "setBackgroundColor:"_sel, UIColor::colorWithRed(s.red, s.green, s.blue, 1).get());
        objc::send(button, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this), "returnToParent:"_sel,
                   static_cast<unsigned long>(UIControlEventTouchUpInside));
        objc::send(root, "addSubview:"_sel, button.get());
        swatches_[k] = button;
    }
    hexButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    objc::send(hexButton_, "setFrame:"_sel, app::hexButtonFrame(width, statusBar));
    objc::send(hexButton_, "setTitle:forState:"_sel, NSString::string(app::kHexButtonTitle).get(),
               static_cast<unsigned long>(UIControlStateNormal));
    objc::send(objc::send<Strong<objc::Object>>(hexButton_, "titleLabel"_sel), "setFont:"_sel,
               UIFont::fontWithName(app::kHexButtonFont, app::kHexButtonFontSize).get());
    objc::send(hexButton_, "setTitleColor:forState:"_sel, UIColor::whiteColor().get(),
               static_cast<unsigned long>(UIControlStateNormal));
    objc::send(hexButton_, "setBackgroundColor:"_sel,
               UIColor::colorWithWhite(app::kHexButtonBackgroundWhite, app::kHexButtonBackgroundAlpha).get());
    objc::send(hexButton_, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this), "changeColorAlpha"_sel,
               static_cast<unsigned long>(UIControlEventTouchUpInside));
    objc::send(root, "addSubview:"_sel, hexButton_.get());
}

void PalettePicker::returnToParent(UIButton* sender) {
    if (!sender) return;
    Strong<UIColor> color = objc::send<Strong<UIColor>>(sender, "backgroundColor"_sel);
    if (Strong<objc::Object> d = delegate_.lock()) objc::send(d, callback_, color.get());
}

void PalettePicker::changeColorAlpha() {
    Strong<UIAlertView> alert = UIAlertView::create(app::localized(app::kColorPickerMessageKey), "", this,
                                                    app::localized(app::kCancelKey), {app::localized(app::kSaveKey)});
    objc::send(alert, "setAlertViewStyle:"_sel, static_cast<long>(UIAlertViewStylePlainTextInput));
    objc::send(alert, "show"_sel);
}

void PalettePicker::alertViewClickedButtonAtIndex(UIAlertView* alert, long index) {
    if (index == 0 || !alert) return;
    Strong<UITextField> field = objc::send<Strong<UITextField>>(alert, "textFieldAtIndex:"_sel, 0L);
    Strong<NSString> text = field ? objc::send<Strong<NSString>>(field, "text"_sel) : nullptr;
    app::HexEntry entry = app::HexEntry::validate(text ? text->str() : std::string());
    if (entry.fieldText) objc::send(field, "setText:"_sel, NSString::string(*entry.fieldText).get());
    if (!entry.color) {
        Strong<UIAlertView> error =
            UIAlertView::create(app::kHexErrorTitle, app::localized(app::kHexErrorKey), this, app::localized(app::kOkayKey));
        objc::send(error, "show"_sel);
        return;
    }
    // A typed colour ends exactly as a swatch tap does.
    Strong<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    objc::send(button, "setBackgroundColor:"_sel, store::colorFromRgb8(*entry.color).get());
    objc::send(this, "returnToParent:"_sel, button.get());
}
