/*
 * Builds the speech page and carries its inputs, a button tap, a switch flip and typed text, to
 * SpeechSettings, then shows the answers on screen. loadingStage has to run first, because
 * speaking, flipping and editing all read the template through fieldText, which asks the text
 * view. A flip comes back as a list of page steps for run, while an edit comes back as flags that
 * the delegate method acts on itself. The spoken test uses only the field and never touches
 * store_.
 */
#include "alertSoundView.h"

#include "app/pages/ButtonGroup.h"
#include "app/pages/SpeechSettings.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/speech/AVAudioSession.h"
#include "platform/speech/AVSpeechSynthesizer.h"
#include "platform/speech/AVSpeechUtterance.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextView.h"

using objc::Strong;
using objc::operator""_sel;

namespace {

constexpr const char* kFont = "HelveticaNeue-Light";
constexpr double kFontSize = 16;
constexpr double kRowHeight = 50;
// Also the width kept free of the caption: in a row 320 wide the switch starts at x 255 and the
// label is 255 wide, so the two meet without overlapping.
constexpr double kSwitchInset = 65;   // the switch's x from the row's right edge
constexpr double kSwitchTop = 10;

std::string localized(std::string_view key) { return NSBundle::mainBundle()->localizedStringForKey(key, "", ""); }

} // namespace

// The button, the switch and the text view call back by selector, so these strings must stay equal
// to the ones loadingStage passes and to the delegate names UIKit looks for. A mismatch compiles
// and shows only at run time.
void alertSoundView::registerMethods(objc::ClassBuilder<alertSoundView>& b) {
    b.method<&alertSoundView::loadingStage>("loadingStage");
    b.method<&alertSoundView::darkBGColor>("darkBGColor");
    b.method<&alertSoundView::grabSpeakMessageText>("grabSpeakMessageText");
    b.method<&alertSoundView::speak>("speak");
    b.method<&alertSoundView::toggleSpeech>("toggleSpeech:");
    b.method<&alertSoundView::textViewShouldChangeTextInRangeReplacementText>("textView:shouldChangeTextInRange:replacementText:");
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

// Lays out the rows at the width the frame has now and never again, so the frame must be final
// before the call. A second call would put new views on top of the old ones, which stay subviews
// after the members are overwritten.
void alertSoundView::loadingStage() {
    double width = objc::send<CGRect>(this, "frame"_sel).size.width;
    Strong<UIColor> white = UIColor::whiteColor();
    Strong<UIFont> font = UIFont::fontWithName(kFont, kFontSize);

    speechTestButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    objc::send(speechTestButton_, "setFrame:"_sel, CGRectMake(0, app::kSpeakTestY, width, kRowHeight));
    objc::send(speechTestButton_, "setBackgroundColor:"_sel, darkBGColor().get());
    objc::send(speechTestButton_, "setTitle:forState:"_sel, NSString::string(app::kSpeakTestTitle).get(),
               static_cast<unsigned long>(UIControlStateNormal));
    Strong<objc::Object> title = objc::send<Strong<objc::Object>>(speechTestButton_, "titleLabel"_sel);
    objc::send(title, "setTextColor:"_sel, white.get());
    objc::send(title, "setFont:"_sel, font.get());
    // A control does not retain its target, so the page owning the button and the button pointing
    // back make no retain cycle.
    objc::send(speechTestButton_, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this), "speak"_sel,
               static_cast<unsigned long>(UIControlEventTouchUpInside));
    objc::send(this, "addSubview:"_sel, speechTestButton_.get());

    speechTextView_ = makeView<UITextView>(CGRectMake(0, app::kSpeechTextY, width, kRowHeight));
    // Asked through the runtime rather than called directly, so a subclass or a replaced method
    // also decides what the field shows.
    objc::send(speechTextView_, "setText:"_sel, objc::send<Strong<NSString>>(this, "grabSpeakMessageText"_sel).get());
    objc::send(speechTextView_, "setTextAlignment:"_sel, static_cast<long>(NSTextAlignmentCenter));
    objc::send(speechTextView_, "setTextColor:"_sel, white.get());
    objc::send(speechTextView_, "setBackgroundColor:"_sel, darkBGColor().get());
    objc::send(speechTextView_, "setEditable:"_sel, true);
    objc::send(speechTextView_, "setKeyboardType:"_sel, static_cast<long>(UIKeyboardTypeASCIICapable));
    objc::send(speechTextView_, "setKeyboardDismissMode:"_sel, static_cast<long>(UIScrollViewKeyboardDismissModeOnDrag));
    objc::send(speechTextView_, "setKeyboardAppearance:"_sel, static_cast<long>(UIKeyboardAppearanceDark));
    // This changes only the key's caption. Pressing it still offers "\n" as an edit, which is how
    // the delegate method learns that the user is done.
    objc::send(speechTextView_, "setReturnKeyType:"_sel, static_cast<long>(UIReturnKeyDone));
    objc::send(speechTextView_, "setDelegate:"_sel, static_cast<objc::Object*>(this));
    objc::send(this, "addSubview:"_sel, speechTextView_.get());

    switchView_ = makeView<UIView>(CGRectMake(0, app::kSpeechSwitchRowY, width, kRowHeight));
    objc::send(switchView_, "setBackgroundColor:"_sel, darkBGColor().get());
    objc::send(this, "addSubview:"_sel, switchView_.get());
    double rowWidth = objc::send<CGRect>(switchView_, "frame"_sel).size.width;
    // The size is left at zero because a UISwitch keeps its own fixed size whatever frame it is
    // given; only the origin counts.
    speechToggle_ = makeView<UISwitch>(CGRectMake(rowWidth - kSwitchInset, kSwitchTop, 0, 0));
    objc::send(speechToggle_, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this),
               "toggleSpeech:"_sel, static_cast<unsigned long>(UIControlEventValueChanged));
    objc::send(switchView_, "addSubview:"_sel, speechToggle_.get());
    speechToggleLabel_ = makeView<UILabel>(CGRectMake(0, 0, width - kSwitchInset, kRowHeight));
    objc::send(speechToggleLabel_, "setText:"_sel, NSString::string(app::kSpeechToggleCaption).get());
    objc::send(speechToggleLabel_, "setTextAlignment:"_sel, static_cast<long>(NSTextAlignmentCenter));
    objc::send(speechToggleLabel_, "setFont:"_sel, font.get());
    objc::send(speechToggleLabel_, "setTextColor:"_sel, white.get());
    objc::send(switchView_, "addSubview:"_sel, speechToggleLabel_.get());

    // Setting a switch in code sends no value-changed event, so showing the stored state does not
    // run toggleSpeech: and write to the store again.
    if (store_.isPresent(store::kSpeechToggle)) objc::send(speechToggle_, "setOn:animated:"_sel, true, true);
}

objc::Strong<UIColor> alertSoundView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }

objc::Strong<NSString> alertSoundView::grabSpeakMessageText() {
    return NSString::string(app::SpeechSettings::templateText(store_, localized));
}

// Reads the live view, not a copy, so callers see edits that were never saved. A null text becomes
// an empty string.
std::string alertSoundView::fieldText() {
    Strong<NSString> text = objc::send<Strong<NSString>>(speechTextView_, "text"_sel);
    return text ? text->str() : std::string();
}

// Returns as soon as the sentence is queued; the speech itself goes on afterwards.
void alertSoundView::speak() {
    // The extension's speech path: its own synthesiser, the playback session mixing
    // with other sound, the slowest rate. Audio errors are not the user's business.
    Strong<AVSpeechSynthesizer> synthesizer = objc::make<AVSpeechSynthesizer>();
    AVAudioSession* session = AVAudioSession::sharedInstance();
    // The category is set before activation, so the session becomes active with mixing already in
    // force. The null error arguments drop failures, and the sentence is still queued.
    session->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers, nullptr);
    session->setActive(true, nullptr);

    std::string sentence = app::SpeechSettings::testSentence(fieldText(), localized(app::kSpeechTestMessageKey));
    Strong<AVSpeechUtterance> utterance = objc::make<AVSpeechUtterance>();
    utterance->initWithString(std::move(sentence));
    // Must come before speakUtterance:, since changing an utterance that is already queued has no
    // effect on how it is spoken.
    utterance->setRate(AVSpeechUtteranceMinimumSpeechRate);
    // The synthesiser keeps itself and the utterance alive until it has spoken.
    synthesizer->speakUtterance(utterance.get());
}

// The event arrives after the flip, so isOn is the state the user wants, not the one stored. If
// that cannot be carried out, the returned steps are what moves the switch back.
void alertSoundView::toggleSpeech(UISwitch* sender) {
    if (!sender) return;
    run(app::SpeechSettings::toggleSpeech(store_, objc::send<bool>(sender, "isOn"_sel), fieldText()), sender);
}

// UIKit asks before it applies the edit, so text is the replacement and fieldText() still the old
// content. With "ab" in the field, pressing Done passes "\n" and "ab", and the template handed
// over has no newline at its end.
bool alertSoundView::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange, NSString* text) {
    app::SpeechSettings::Edit edit = app::SpeechSettings::shouldChangeText(store_, text ? text->str() : std::string(), fieldText());
    if (edit.writeFailed) showAlert(app::kErrorSavingKey);
    // Resigning makes UIKit ask textViewShouldEndEditing:, which agrees, so the keyboard goes
    // away.
    if (edit.resign && textView) objc::send<bool>(textView, "resignFirstResponder"_sel);
    return edit.accept;
}

bool alertSoundView::textViewShouldEndEditing(UITextView*) { return true; }

// Runs the steps in list order. SwitchOn and SwitchOff move the sender without an event, so
// putting it back cannot lead into toggleSpeech: again.
void alertSoundView::run(const std::vector<app::PageStep>& steps, UISwitch* sender) {
    using S = app::PageStep;
    for (S step : steps) {
        switch (step) {
        case S::AlertErrorSaving: showAlert(app::kErrorSavingKey); break;
        case S::AlertErrorDeleting: showAlert(app::kErrorDeletingKey); break;
        case S::SwitchOn: objc::send(sender, "setOn:animated:"_sel, true, true); break;
        case S::SwitchOff: objc::send(sender, "setOn:animated:"_sel, false, true); break;
        default: break;   // no preview on this page
        }
    }
}

// The title is a key looked up in the bundle, while the message is shown as it stands. With no
// delegate and a single button the alert needs no answer from the page, which keeps no reference
// to it.
void alertSoundView::showAlert(const char* titleKey) {
    Strong<UIAlertView> alert = objc::make<UIAlertView>();
    objc::send<Strong<objc::Object>>(alert, "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"_sel,
                                     NSString::string(localized(titleKey)).get(), NSString::string(app::kFailureMessage).get(),
                                     static_cast<objc::Object*>(nullptr), NSString::string(localized(app::kOkayKey)).get(),
                                     static_cast<NSArray*>(nullptr));
    objc::send(alert, "show"_sel);
}
