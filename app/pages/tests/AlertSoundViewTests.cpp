// The alert sound page as views: its layout, the template field's first text, the speech
// switch's files, the Done key saving the template, and "Speak Test" through the speech
// service, read back from the device's speech journal.
#include "PageViewFixture.h"
#include "tests/support/GettextCatalogue.h"

#include "app/pages/alertSoundView.h"

#include "platform/graphics/UIFont.h"
#include "platform/speech/AVAudioSession.h"
#include "platform/speech/Speech.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextView.h"

#include <cstdint>
#include <map>
#include <vector>

using namespace pagestest;
using objc::Strong;
using objc::operator""_sel;

namespace {

constexpr const char* kDefaultText = "New @Title notification from: @Producer, @Preview."; // the bundle's
constexpr const char* kTestMessage = "This is how your notifications will sound";          // the template adds the full stop

// Fixture that keeps one alert sound page in the test window and drives it through taps, typed
// text and runtime messages, while the store's files and the speech journal show what the page
// did.
class AlertSoundView : public PageViewTest {
protected:
    void TearDown() override {
        // Nothing spoken may reach the next test's device.
        EXPECT_TRUE(speech::waitUntilIdle(30));
        // The page is let go before the base class takes down what it stands in. The bundle path
        // is put back for each test, since one of them points it at a catalogue of its own.
        page_ = nullptr;
        NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
        PageViewTest::TearDown();
    }
    // Builds a page from the files as they are now. A page built earlier in the test is taken out
    // of the window first, so taps land on the new one, and layout is forced so that frames are
    // settled before they are read or tapped.
    alertSoundView* build() {
        if (page_) page_->removeFromSuperview();
        page_ = makeView<alertSoundView>(kPageFrame);
        window_->addSubview(page_.get());
        objc::send(page_, "loadingStage"_sel);
        window_->layoutIfNeeded();
        return page_.get();
    }
    // Reads a property by sending its getter's name through the runtime, so the tests also cover
    // that the getter is registered and returns the expected type.
    template <class T = UIView>
    Strong<T> property(const char* name) {
        return objc::cast<T>(objc::send<Strong<objc::Object>>(page_, objc::sel(name)));
    }
    // Asks the current page on each call, so it stays right after build() has replaced the page; a
    // pointer kept across build() would not.
    UITextView* field() { return page_->speechTextView(); }
    std::string fieldText() { return field()->text()->str(); }
    UISwitch* toggle() { return page_->speechToggle(); }
    // Starts editing the field with a tap, as the user does.
    void edit() {
        tap(field());
        // A failed ASSERT here leaves this helper but not the test that called it, so later lines
        // of that test still run.
        ASSERT_TRUE(field()->isFirstResponder());
    }
    // Everything the device said so far.
    std::vector<speech::SpokenEntry> spoken() {
        // The journal is read after the speech service has gone idle; read earlier, it could miss
        // a sentence still being spoken.
        EXPECT_TRUE(speech::waitUntilIdle(30));
        return speech::readJournal();
    }

    Strong<alertSoundView> page_;
};

} // namespace

TEST_F(AlertSoundView, BuildsTheButtonTheTemplateFieldAndTheSwitchRow) {
    build();
    ASSERT_EQ(page_->subviews().size(), 3u);
    Strong<UIButton> button = property<UIButton>("speechTestButton");
    Strong<UITextView> text = property<UITextView>("speechTextView");
    Strong<UIView> row = property("switchView");
    EXPECT_EQ(page_->subviews()[0].get(), button.get());
    EXPECT_EQ(page_->subviews()[1].get(), text.get());
    EXPECT_EQ(page_->subviews()[2].get(), row.get());
    Strong<UIColor> dark = UIColor::colorWithRed(0, 0, 0, 0.2);

    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 320, 50));
    EXPECT_EQ(button->buttonType(), UIButtonTypeCustom);
    EXPECT_EQ(button->currentTitle()->str(), "Speak Test");
    EXPECT_TRUE(sameColor(button->backgroundColor().get(), dark.get()));
    EXPECT_TRUE(sameColor(button->titleLabel()->textColor().get(), UIColor::whiteColor().get()));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 16);
    EXPECT_TRUE(button->hasActionsForControlEvents(UIControlEventTouchUpInside));

    EXPECT_EQ(text->frame(), CGRectMake(0, 60, 320, 50));
    EXPECT_EQ(text->text()->str(), kDefaultText);
    EXPECT_EQ(text->textAlignment(), NSTextAlignmentCenter);
    EXPECT_TRUE(sameColor(text->textColor().get(), UIColor::whiteColor().get()));
    EXPECT_TRUE(sameColor(text->backgroundColor().get(), dark.get()));
    EXPECT_TRUE(text->isEditable());
    EXPECT_EQ(text->keyboardType(), UIKeyboardTypeASCIICapable);
    EXPECT_EQ(text->keyboardDismissMode(), UIScrollViewKeyboardDismissModeOnDrag);
    EXPECT_EQ(text->keyboardAppearance(), UIKeyboardAppearanceDark);
    EXPECT_EQ(text->returnKeyType(), UIReturnKeyDone);
    EXPECT_EQ(text->delegate().get(), page_.get());

    EXPECT_EQ(row->frame(), CGRectMake(0, 120, 320, 50));
    EXPECT_TRUE(sameColor(row->backgroundColor().get(), dark.get()));
    ASSERT_EQ(row->subviews().size(), 2u);
    EXPECT_EQ(row->subviews()[0].get(), toggle());
    EXPECT_EQ(toggle()->frame(), CGRectMake(255, 10, 51, 31));
    EXPECT_FALSE(toggle()->isOn());
    Strong<UILabel> label = property<UILabel>("speechToggleLabel");
    EXPECT_EQ(row->subviews()[1].get(), label.get());
    EXPECT_EQ(label->frame(), CGRectMake(0, 0, 255, 50));
    EXPECT_EQ(label->text()->str(), "Speech Toggle");
    EXPECT_EQ(label->textAlignment(), NSTextAlignmentCenter);

    // Speech on: the switch opens on.
    put(store::kSpeechToggle, "Rip");
    build();
    EXPECT_TRUE(toggle()->isOn());
}

TEST_F(AlertSoundView, TheFieldShowsTheStoredTemplateOrNothingWhenItCannotBeRead) {
    const struct {
        const char* name;
        const char* bytes;
        bool folder;
        const char* shown;
    } cases[] = {
        {"stored", "@Producer says @Preview", false, "@Producer says @Preview"},
        {"empty file", "", false, ""},
        {"not ASCII", "Caf\xc3\xa9 @Title", false, ""},
        {"a folder in its place", nullptr, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(host(store::kSpeechText), ec);
        if (c.folder) fs::create_directory(host(store::kSpeechText));
        else put(store::kSpeechText, c.bytes);
        build();
        EXPECT_EQ(fieldText(), c.shown);
        EXPECT_EQ(objc::send<Strong<NSString>>(page_, "grabSpeakMessageText"_sel)->str(), c.shown);
    }
}

TEST_F(AlertSoundView, SpeechOnWritesBothFilesTheFirstTimeAndOnlyTheToggleLater) {
    build();
    edit();
    window_->sendText(" Bye");
    field()->resignFirstResponder(); // edited, not saved
    tap(toggle());
    EXPECT_TRUE(toggle()->isOn());
    EXPECT_EQ(contents(store::kSpeechToggle), "Rip");
    EXPECT_EQ(contents(store::kSpeechText), std::string(kDefaultText) + " Bye");
    EXPECT_EQ(alertShown(), "");

    tap(toggle());
    EXPECT_FALSE(toggle()->isOn());
    EXPECT_FALSE(present(store::kSpeechToggle));
    EXPECT_EQ(contents(store::kSpeechText), std::string(kDefaultText) + " Bye"); // never deleted

    field()->setTextString("Something else");
    tap(toggle());
    EXPECT_EQ(contents(store::kSpeechToggle), "Rip");
    EXPECT_EQ(contents(store::kSpeechText), std::string(kDefaultText) + " Bye"); // only the toggle this time
}

TEST_F(AlertSoundView, FailedToggleWritesAndDeletesShowAlertsAndPutTheSwitchBack) {
    put(store::kSpeechToggle, "Rip");
    build();
    ASSERT_TRUE(toggle()->isOn());
    // Turned off after the file disappeared: the delete fails, the switch comes back on.
    fs::remove(host(store::kSpeechToggle));
    tap(toggle());
    EXPECT_EQ(alertShown(), "Could not delete|\u2639|OK");
    EXPECT_TRUE(toggle()->isOn());
    closeAlert();

    // A first template outside ASCII: speech is on, the template missing, the switch stays.
    put(store::kSpeechToggle, "Rip");
    tap(toggle());
    ASSERT_FALSE(toggle()->isOn());
    // No template has been written in this test, so turning speech on tries both files. The toggle
    // goes through and the template fails on the é, which is why the alert says saving failed
    // while the switch stays on.
    field()->setTextString("Caf\xc3\xa9");
    tap(toggle());
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_TRUE(toggle()->isOn());
    EXPECT_TRUE(present(store::kSpeechToggle));
    EXPECT_FALSE(present(store::kSpeechText));
    closeAlert();

    // The folder gone: the toggle cannot be written, the switch goes back off.
    tap(toggle());
    ASSERT_FALSE(toggle()->isOn());
    // Done after the switch was turned off, because that step needs the folder to delete the
    // toggle file. The next tap is then a write that must fail.
    replaceFolderWithFile();
    tap(toggle());
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_FALSE(toggle()->isOn());
    closeAlert();
}

TEST_F(AlertSoundView, DoneSavesTheTemplateWithoutItsLineBreakAndEndsEditing) {
    build();
    edit();
    ASSERT_TRUE(UIKeyboard::keyboardInWindow(window_.get()));
    field()->setTextString("");
    window_->sendText("Hi @Title");
    window_->sendKey("Return");
    EXPECT_EQ(contents(store::kSpeechText), "Hi @Title");
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(fieldText(), "Hi @Title\n"); // the line break is taken in after the save
    loop_->advance(1);
    EXPECT_FALSE(UIKeyboard::keyboardInWindow(window_.get()));

    // Edited again after that Done, saved with the on-screen Done key: no line break,
    // and the words typed after the first Done do not join the ones before it.
    edit();
    window_->sendText("now");
    loop_->advance(1);
    UIKeyboard* keyboard = UIKeyboard::keyboardInWindow(window_.get());
    ASSERT_TRUE(keyboard);
    tap(keyboard->keyWithCap("Done"));
    EXPECT_EQ(contents(store::kSpeechText), "Hi @Title now");
    EXPECT_FALSE(field()->isFirstResponder());

    // An empty field: zero bytes.
    field()->setTextString("");
    edit();
    window_->sendKey("Return");
    EXPECT_TRUE(present(store::kSpeechText));
    EXPECT_EQ(fs::file_size(host(store::kSpeechText)), 0u);
    EXPECT_EQ(alertShown(), "");
}

TEST_F(AlertSoundView, ATemplateOutsideAsciiFailsToSaveAndKeepsTheFile) {
    put(store::kSpeechText, "Kept @Title");
    build();
    edit();
    window_->sendText(" na\xc3\xafve"); // pasted in
    window_->sendKey("Return");
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_EQ(contents(store::kSpeechText), "Kept @Title");
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(fieldText(), "Kept @Title na\xc3\xafve"); // the field keeps what was typed, no line break
    closeAlert();
}

TEST_F(AlertSoundView, ADragEndsEditingWithoutSavingAndSpeakTestSpeaksTheEdit) {
    // A test message that itself names placeholders keeps them as written.
    fs::path bundle = root_ / "TestBundle";
    testsupport::writeCatalogue(bundle, {{"ALERT_MESSAGE_TEST_MESSAGE", "says @Title and @Producer"}});
    NSBundle::setMainBundlePath(bundle.string());
    put(store::kSpeechText, "Saved");
    build();
    edit();
    field()->setTextString("");
    window_->sendText("@Title from @Producer: @Preview (@title)");
    CGRect f = field()->convertRectToView(field()->bounds(), nullptr);
    window_->sendDrag(CGPointMake(160, f.origin.y + 10), CGPointMake(160, f.origin.y + 45), 5);
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(contents(store::kSpeechText), "Saved");

    tap(page_->speechTestButton());
    std::vector<speech::SpokenEntry> entries = spoken();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Tovaret from Orange banana spy: says @Title and @Producer (@title)");
    EXPECT_EQ(entries[0].rate, 0.0f);
    EXPECT_EQ(entries[0].category, AVAudioSessionCategoryPlayback);
    EXPECT_EQ(entries[0].options, AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_TRUE(entries[0].active);
}

TEST_F(AlertSoundView, SpeakTestSpeaksTheDefaultTemplateWithTheSampleValuesOnEveryTap) {
    build();
    tap(page_->speechTestButton());
    tap(page_->speechTestButton());
    std::vector<speech::SpokenEntry> entries = spoken();
    ASSERT_EQ(entries.size(), 2u);
    const std::string sentence = std::string("New Tovaret notification from: Orange banana spy, ") + kTestMessage + ".";
    EXPECT_EQ(entries[0].text, sentence);
    EXPECT_EQ(entries[1].text, sentence);
    EXPECT_FALSE(present(store::kSpeechText)); // speaking saves nothing
}
