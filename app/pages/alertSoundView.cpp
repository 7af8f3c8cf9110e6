#include "alertSoundView.h"

#include "app/common/PageContract.h"
#include "app/pages/PageRows.h"
#include "app/pages/PageSteps.h"
#include "app/pages/SpeechSettings.h"
#include "app/pages/SwitchRow.h"
#include "store/SpokenSentence.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextView.h"

using objc::Strong;
using objc::operator""_sel;

void alertSoundView::registerMethods(objc::ClassBuilder<alertSoundView>& b) {
    b.method<&alertSoundView::loadingStage>("loadingStage");
    b.method<&alertSoundView::darkBGColor>("darkBGColor");
    b.method<&alertSoundView::grabSpeakMessageText>("grabSpeakMessageText");
    b.method<&alertSoundView::speak>("speak");
    b.method<&alertSoundView::toggleSpeech>("toggleSpeech:");
    b.method<&alertSoundView::textViewShouldChangeTextInRangeReplacementText>(
        "textView:shouldChangeTextInRange:replacementText:");
    b.method<&alertSoundView::textViewShouldEndEditing>("textViewShouldEndEditing:");

    b.getter<&alertSoundView::speechTestButton_>("speechTestButton");
    b.getter<&alertSoundView::speechTextView_>("speechTextView");
    b.getter<&alertSoundView::switchView_>("switchView");
    b.getter<&alertSoundView::speechToggle_>("speechToggle");
    b.getter<&alertSoundView::speechToggleLabel_>("speechToggleLabel");
}
OBJC_CLASS_DEFINE(alertSoundView, UIView)

alertSoundView::alertSoundView() = default;
alertSoundView::~alertSoundView() = default;

void alertSoundView::loadingStage() {
    double width = objc::send<CGRect>(this, "frame"_sel).size.width;
    Strong<UIColor> white = UIColor::whiteColor();
    Strong<UIFont> font = UIFont::fontWithName(app::kRowFont, app::kRowFontSize);

    speechTestButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    objc::send(speechTestButton_, "setFrame:"_sel, CGRectMake(0, app::kSpeakTestY, width, app::kRowHeight));
    objc::send(speechTestButton_, "setBackgroundColor:"_sel, darkBGColor().get());
    objc::send(speechTestButton_, "setTitle:forState:"_sel, NSString::string(app::kSpeakTestTitle).get(),
               static_cast<unsigned long>(UIControlStateNormal));
    Strong<objc::Object> title = objc::send<Strong<objc::Object>>(speechTestButton_, "titleLabel"_sel);
    objc::send(title, "setTextColor:"_sel, white.get());
    objc::send(title, "setFont:"_sel, font.get());
    objc::send(speechTestButton_, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this), "speak"_sel,
               static_cast<unsigned long>(UIControlEventTouchUpInside));
    objc::send(this, "addSubview:"_sel, speechTestButton_.get());

    speechTextView_ = makeView<UITextView>(CGRectMake(0, app::kSpeechTextY, width, app::kRowHeight));
    objc::send(speechTextView_, "setText:"_sel, objc::send<Strong<NSString>>(this, "grabSpeakMessageText"_sel).get());
    objc::send(speechTextView_, "setTextAlignment:"_sel, static_cast<long>(NSTextAlignmentCenter));
    objc::send(speechTextView_, "setTextColor:"_sel, white.get());
    objc::send(speechTextView_, "setBackgroundColor:"_sel, darkBGColor().get());
    objc::send(speechTextView_, "setEditable:"_sel, true);
    objc::send(speechTextView_, "setKeyboardType:"_sel, static_cast<long>(UIKeyboardTypeASCIICapable));
    objc::send(speechTextView_, "setKeyboardDismissMode:"_sel, static_cast<long>(UIScrollViewKeyboardDismissModeOnDrag));
    objc::send(speechTextView_, "setKeyboardAppearance:"_sel, static_cast<long>(UIKeyboardAppearanceDark));
    objc::send(speechTextView_, "setReturnKeyType:"_sel, static_cast<long>(UIReturnKeyDone));
    objc::send(speechTextView_, "setDelegate:"_sel, static_cast<objc::Object*>(this));
    objc::send(this, "addSubview:"_sel, speechTextView_.get());

    app::SwitchRow row = app::SwitchRow::build(CGRectMake(0, app::kSpeechSwitchRowY, width, app::kRowHeight),
                                               app::kSpeechToggleCaption, this, "toggleSpeech:");
    switchView_ = row.panel;
    speechToggle_ = row.toggle;
    speechToggleLabel_ = row.caption;
    objc::send(this, "addSubview:"_sel, switchView_.get());

    if (store_.isPresent(store::kSpeechToggle)) objc::send(speechToggle_, "setOn:animated:"_sel, true, true);
}

objc::Strong<UIColor> alertSoundView::darkBGColor() { return app::darkBGColor(); }

objc::Strong<NSString> alertSoundView::grabSpeakMessageText() {
    return NSString::string(app::SpeechSettings::templateText(store_, app::localized));
}

// Reads the live view, not a copy, so callers see edits that were never saved. A null text becomes
// an empty string.
std::string alertSoundView::fieldText() {
    Strong<NSString> text = objc::send<Strong<NSString>>(speechTextView_, "text"_sel);
    return text ? text->str() : std::string();
}

void alertSoundView::speak() {
    // Spoken as the extension speaks a notification.
    store::speakSentence(app::SpeechSettings::testSentence(fieldText(), app::localized(app::kSpeechTestMessageKey)));
}

void alertSoundView::toggleSpeech(UISwitch* sender) {
    if (!sender) return;
    std::vector<app::PageStep> steps =
        app::SpeechSettings::toggleSpeech(store_, objc::send<bool>(sender, "isOn"_sel), fieldText());
    app::PageSteps::run(steps, this, sender, nullptr);
}

bool alertSoundView::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange, NSString* text) {
    app::SpeechSettings::Edit edit =
        app::SpeechSettings::shouldChangeText(store_, text ? text->str() : std::string(), fieldText());
    if (edit.writeFailed) app::PageSteps::showFailureAlert(app::kErrorSavingKey, nullptr);
    if (edit.resign && textView) objc::send<bool>(textView, "resignFirstResponder"_sel);
    return edit.accept;
}

bool alertSoundView::textViewShouldEndEditing(UITextView*) { return true; }
