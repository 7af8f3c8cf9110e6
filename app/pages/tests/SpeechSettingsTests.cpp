// The alert sound page: the template field's first text, the speech switch,
// the Done key, and the test sentence.
#include "PagesFixture.h"

#include "app/pages/SpeechSettings.h"
#include "platform/speech/Speech.h"

using namespace app;
using namespace pagestest;

namespace {

using SpeechSettingsTest = PagesTest;
// Wraps the key in angle brackets, so an expectation such as <ALERT_MESSAGE_DEFAULT> can only be
// met by a text that came through this lookup and not out of a stored file.
std::string localized(std::string_view key) { return "<" + std::string(key) + ">"; }

} // namespace

TEST_F(SpeechSettingsTest, TheFieldShowsTheStoredTemplateTheDefaultOrNothing) {
    EXPECT_EQ(SpeechSettings::templateText(store_, localized), "<ALERT_MESSAGE_DEFAULT>");
    put(store::kSpeechText, "@Producer: @Preview");
    EXPECT_EQ(SpeechSettings::templateText(store_, localized), "@Producer: @Preview");
    put(store::kSpeechText, "caf\xc3\xa9"); // exists, cannot be read as ASCII
    EXPECT_EQ(SpeechSettings::templateText(store_, localized), "");
    EXPECT_EQ(store_.customMessage(), std::nullopt); // and the extension still speaks nothing
}

TEST_F(SpeechSettingsTest, TurningSpeechOnWritesTheTemplateOnlyTheFirstTime) {
    EXPECT_TRUE(SpeechSettings::toggleSpeech(store_, true, "First @Title\n").empty());
    EXPECT_EQ(contents(store::kSpeechToggle), "Rip");
    EXPECT_EQ(contents(store::kSpeechText), "First @Title");
    EXPECT_TRUE(SpeechSettings::toggleSpeech(store_, false, "ignored").empty());
    EXPECT_FALSE(present(store::kSpeechToggle));
    EXPECT_EQ(contents(store::kSpeechText), "First @Title"); // never deleted
    EXPECT_TRUE(SpeechSettings::toggleSpeech(store_, true, "Second").empty());
    EXPECT_EQ(contents(store::kSpeechText), "First @Title"); // only the toggle this time
    // Off when the toggle vanished meanwhile: the switch goes back on.
    fs::remove(host(store::kSpeechToggle));
    EXPECT_EQ(SpeechSettings::toggleSpeech(store_, false, ""),
              (std::vector<PageStep>{PageStep::AlertErrorDeleting, PageStep::SwitchOn}));
}

TEST_F(SpeechSettingsTest, AFirstTemplateOutsideAsciiLeavesSpeechOnWithoutOne) {
    // The toggle is already written when the template fails, so the answer is the alert alone,
    // without SwitchOff: the switch has to agree with the toggle file, which exists.
    EXPECT_EQ(SpeechSettings::toggleSpeech(store_, true, "Caf\xc3\xa9"), std::vector<PageStep>{PageStep::AlertErrorSaving});
    EXPECT_TRUE(present(store::kSpeechToggle));
    EXPECT_FALSE(present(store::kSpeechText));
    fs::remove(host(store::kSpeechToggle));
    removeFolder();
    // With the folder gone the toggle itself cannot be written. Speech is then really off, and
    // SwitchOff follows the alert.
    EXPECT_EQ(SpeechSettings::toggleSpeech(store_, true, "x"),
              (std::vector<PageStep>{PageStep::AlertErrorSaving, PageStep::SwitchOff}));
    EXPECT_FALSE(present(store::kSpeechToggle));
}

TEST_F(SpeechSettingsTest, DoneSavesTheFieldWithoutItsLineBreak) {
    SpeechSettings::Edit typing = SpeechSettings::shouldChangeText(store_, "a", "@Titl");
    EXPECT_FALSE(typing.doneKey);
    EXPECT_FALSE(typing.resign);
    EXPECT_TRUE(typing.accept);
    EXPECT_FALSE(present(store::kSpeechText));
    EXPECT_FALSE(SpeechSettings::shouldChangeText(store_, "\n\n", "x").doneKey);

    SpeechSettings::Edit done = SpeechSettings::shouldChangeText(store_, "\n", "Hello @Title");
    EXPECT_TRUE(done.doneKey);
    EXPECT_FALSE(done.writeFailed);
    EXPECT_TRUE(done.resign);
    EXPECT_TRUE(done.accept);
    EXPECT_EQ(contents(store::kSpeechText), "Hello @Title");

    done = SpeechSettings::shouldChangeText(store_, "\n", "");
    EXPECT_TRUE(present(store::kSpeechText));
    EXPECT_EQ(fs::file_size(host(store::kSpeechText)), 0u); // an empty field, zero bytes

    // The field after an earlier Done holds that Done's line break; the file never does,
    // and the words on either side of it stay apart.
    const struct {
        const char* field;
        const char* stored;
    } fields[] = {
        {"Hello @Title\nnow", "Hello @Title now"},
        {"Hello\n\n\r\n@Title", "Hello @Title"}, // a run of them, one space
        {"Hello @Title\n", "Hello @Title"},      // none at the end
        {"\nHello", " Hello"},
        {"\n", ""},
    };
    for (const auto& f : fields) {
        done = SpeechSettings::shouldChangeText(store_, "\n", f.field);
        EXPECT_FALSE(done.writeFailed);
        EXPECT_TRUE(done.accept);
        EXPECT_EQ(contents(store::kSpeechText), f.stored) << f.field;
    }

    put(store::kSpeechText, "Kept");
    done = SpeechSettings::shouldChangeText(store_, "\n", "Na\xc3\xafve");
    EXPECT_TRUE(done.writeFailed);
    EXPECT_TRUE(done.resign);
    EXPECT_FALSE(done.accept);                       // its line break is not taken into the field
    EXPECT_EQ(contents(store::kSpeechText), "Kept"); // the file as it was
}

TEST(SpeechTestSentence, SampleValuesInOrder) {
    const struct {
        const char* field;
        const char* message;
        const char* sentence;
    } cases[] = {
        {"New @Title notification from: @Producer, @Preview.", "Test message",
         "New Tovaret notification from: Orange banana spy, Test message."},
        {"Nothing to fill", "Test message", "Nothing to fill"},
        {"@Preview / @Preview", "M", "M / M"},
        {"@title @producer @preview", "M", "@title @producer @preview"},
        {"@Preview", "says @Title and @Producer", "says @Title and @Producer"}, // kept as written
    };
    for (const auto& c : cases) EXPECT_EQ(SpeechSettings::testSentence(c.field, c.message), c.sentence) << c.field;

    // A field that multiplies the test message is spoken cut, as the extension's sentences are.
    std::string field, spoken;
    for (int i = 0; i < 20000; ++i) field += "@Preview ";
    for (int i = 0; i < 20000; ++i) spoken += "says @Title ";
    EXPECT_EQ(SpeechSettings::testSentence(field, "says @Title"), speech::limitSentence(spoken, speech::maxSpokenCharacters()));
}
