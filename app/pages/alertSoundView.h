#pragma once
// The alert sound page: spoken notifications on or off, the sentence template they are
// spoken from, and a "Speak Test" that speaks the template in the field (saved or not)
// with sample values. Made with initWithFrame: (which builds nothing); loadingStage
// builds the page, once. The page is its text view's delegate.
//
// The file rules (SpeechSettings) decide; the page shows their outcome: alerts, the
// switch put back, the keyboard dismissed.
#include "app/pages/SwitchPlan.h"
#include "platform/foundation/NSRange.h"
#include "platform/uikit/UIView.h"
#include "store/PreferenceStore.h"

#include <vector>

class NSString;
class UIButton;
class UIColor;
class UILabel;
class UISwitch;
class UITextView;

class alertSoundView : public UIView {
    OBJC_CLASS_DECLARE(alertSoundView)
public:
    alertSoundView();
    ~alertSoundView() override;

    // "loadingStage": the test button, the template field, the switch row; the switch
    // set on when speech is on. Called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();
    // "grabSpeakMessageText": the stored template; empty when it is there but cannot be
    // read; the "ALERT_MESSAGE_DEFAULT" text while there is none.
    objc::Strong<NSString> grabSpeakMessageText();
    // "speak": the "Speak Test" button's action. The field's text with "@Title",
    // "@Producer" and "@Preview" filled with the sample values, spoken at the slowest
    // rate through the playback audio session that mixes with other sound.
    void speak();
    // "toggleSpeech:": the switch's action (value changed).
    void toggleSpeech(UISwitch* sender);
    // "textView:shouldChangeTextInRange:replacementText:": the Done key ("\n") saves the
    // template and ends editing; always yes. "textViewShouldEndEditing:": yes.
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range, NSString* text);
    bool textViewShouldEndEditing(UITextView* textView);

    // Properties, registered as getters under their names: "speechTestButton",
    // "speechTextView", "switchView", "speechToggle", "speechToggleLabel".
    UIButton* speechTestButton() const { return speechTestButton_.get(); }
    UITextView* speechTextView() const { return speechTextView_.get(); }
    UISwitch* speechToggle() const { return speechToggle_.get(); }

private:
    // The field's text now, saved or not.
    std::string fieldText();

    store::PreferenceStore store_;            // the preference folder
    objc::Strong<UIButton> speechTestButton_; // "Speak Test", (0, 0, W, 50)
    objc::Strong<UITextView> speechTextView_; // the template, (0, 60, W, 50)
    objc::Strong<UIView> switchView_;         // the switch's row, (0, 120, W, 50)
    objc::Strong<UISwitch> speechToggle_;     // speech on or off
    objc::Strong<UILabel> speechToggleLabel_; // "Speech Toggle"
};
