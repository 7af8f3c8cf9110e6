// Spoken notifications: the sentence, the gate, the audio session and the
// utterance, and one bulletin reaching both controllers.
#include "ExtensionFixture.h"

#include "extension/SpeechHooks.h"
#include "platform/foundation/NSString.h"
#include "platform/speech/AVAudioSession.h"
#include "platform/speech/Speech.h"
#include "tests/support/GettextCatalogue.h"

#include <clocale>
#include <cstdlib>
#include <functional>

namespace {

using namespace testsupport;
using objc::Object;
using objc::Strong;

TEST(SpeechSentence, PlaceholdersAreReplacedInOrder) {
    struct Case {
        const char* templ;
        const char* app;
        const char* title;
        const char* message;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {store::kDefaultSpeechTemplate, "Mail", "Anna", "Lunch?", "New Mail notification from: Anna, Lunch?."},
        {"You have mail", "Mail", "Anna", "Lunch?", "You have mail"},
        {"@Title, @Title!", "Mail", "Anna", "Lunch?", "Mail, Mail!"},
        {"@Title says", "Mail @Producer", "Anna", "Lunch?", "Mail Anna says"},
        {"@Producer wrote @Preview", "Mail", "@Preview", "hi", "hi wrote hi"},
        {"@title from @Producer", "Mail", "Anna", "Lunch?", "@title from Anna"},
        {"@Titl@Title", "Mail", "Anna", "x", "@TitlMail"},
        {"", "Mail", "Anna", "Lunch?", ""},
        {store::kDefaultSpeechTemplate, "Mail", "Anna", nullptr, std::nullopt},
        {store::kDefaultSpeechTemplate, "Mail", nullptr, "Lunch?", std::nullopt},
        {store::kDefaultSpeechTemplate, nullptr, "Anna", "Lunch?", std::nullopt},
        {nullptr, "Mail", "Anna", "Lunch?", std::nullopt},
    };
    auto text = [](const char* s) { return s ? NSString::string(s) : nullptr; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ ? c.templ : "no template");
        EXPECT_EQ(parlume::speechSentence(text(c.templ), text(c.app), text(c.title), text(c.message)), c.sentence);
    }
}

class SpeechTest : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        put("/Applications/Mail.app/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                 "<key>CFBundleIdentifier</key><string>com.example.mail</string>"
                                                 "<key>CFBundleName</key><string>Mail</string></dict></plist>\n");
    }
    void TearDown() override {
        speech::waitUntilIdle(60);
        ExtensionTest::TearDown();
    }
    // Both of SpringBoard's observers get the bulletin, as they do for a new one.
    void deliver(BBBulletin* bulletin, bool toBoth = true) {
        objc::send(banners_, "observer:addBulletin:forFeed:"_sel, static_cast<Object*>(nullptr), static_cast<Object*>(bulletin),
                   static_cast<Object*>(nullptr));
        if (toBoth)
            objc::send(list_, "observer:addBulletin:forFeed:"_sel, static_cast<Object*>(nullptr), static_cast<Object*>(bulletin),
                       static_cast<Object*>(nullptr));
    }
    std::vector<speech::SpokenEntry> spoken() {
        EXPECT_TRUE(speech::waitUntilIdle(60));
        return speech::readJournal();
    }
    Strong<SBBulletinBannerController> banners_ = objc::make<SBBulletinBannerController>();
    Strong<SBLockScreenNotificationListController> list_ = objc::make<SBLockScreenNotificationListController>();
};

TEST_F(SpeechTest, ANewMailIsSpokenOnceAtTheSlowestRateAlongsideOtherSound) {
    put(store::kSpeechToggle, "Rip");
    Strong<BBBulletin> bulletin = BBBulletin::make("com.example.mail", "Anna", "Lunch?");
    deliver(bulletin);
    // Both stock methods must still run, yet the one bulletin object they share may leave only one
    // journal entry.
    EXPECT_EQ(stock().bannerControllerBulletins, 1);
    EXPECT_EQ(stock().listControllerBulletins, 1);
    std::vector<speech::SpokenEntry> entries = spoken();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "New Mail notification from: Anna, Lunch?.");
    EXPECT_EQ(entries[0].rate, 0.0f);
    EXPECT_EQ(entries[0].category, AVAudioSessionCategoryPlayback);
    EXPECT_EQ(entries[0].options, 1u);
    EXPECT_TRUE(entries[0].active);
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too.
    EXPECT_TRUE(std::filesystem::file_size(device::path(entries[0].wavPath)) > 44);

    // Another bulletin with the same texts is a new notification.
    deliver(BBBulletin::make("com.example.mail", "Anna", "Lunch?"), false);
    // The journal accumulates: one entry from the first bulletin and one from this. Repeats are
    // therefore told by the bulletin, not by its texts.
    EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(SpeechTest, TheSavedTemplateIsReadForEveryNotification) {
    put(store::kSpeechToggle);
    put(store::kSpeechText, "@Producer on @Title: @Preview");
    deliver(BBBulletin::make("com.example.mail", "Anna", "Lunch?"), false);
    // No wait comes before this overwrite, so the first sentence has to be fixed at delivery to
    // keep the earlier template.
    put(store::kSpeechText, "Nothing to fill in");
    deliver(BBBulletin::make("com.example.mail", "Ben", "Dinner?"), false);
    std::vector<speech::SpokenEntry> entries = spoken();
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Anna on Mail: Lunch?");
    EXPECT_EQ(entries[1].text, "Nothing to fill in");
}

TEST_F(SpeechTest, NothingIsSpokenWithoutToggleInputsAppOrAReadableTemplate) {
    struct Case {
        const char* name;
        bool toggle;
        const char* templ;
        const char* section;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"toggle absent", false, "@Title", "com.example.mail", "Anna", "Lunch?"},
        {"no message", true, nullptr, "com.example.mail", "Anna", nullptr},
        {"no title", true, nullptr, "com.example.mail", nullptr, "Lunch?"},
        {"no section", true, nullptr, nullptr, "Anna", "Lunch?"},
        {"unknown app", true, nullptr, "com.example.unknown", "Anna", "Lunch?"},
        {"template that cannot be read", true, "caf\xc3\xa9 @Title", "com.example.mail", "Anna", "Lunch?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.toggle) put(store::kSpeechToggle);
        if (c.templ) put(store::kSpeechText, c.templ);
        deliver(BBBulletin::make(c.section, c.title, c.message));
        EXPECT_EQ(stock().bannerControllerBulletins, 1); // SpringBoard's own handling goes on
        EXPECT_TRUE(spoken().empty());
        drop(store::kSpeechToggle);
        drop(store::kSpeechText);
        stock() = {};
    }
}

// Three states are kept apart: no file gives the default, an empty file gives an empty template,
// and a path that cannot be read as a file gives null.
TEST_F(SpeechTest, CustomMessageIsTheDefaultUntilATemplateIsSaved) {
    EXPECT_EQ(parlume::customMessage()->str(), store::kDefaultSpeechTemplate);
    put(store::kSpeechText, "");
    EXPECT_EQ(parlume::customMessage()->str(), "");
    // The file has to go first, because a directory cannot be created where a regular file exists.
    std::filesystem::remove(device::path(store::kSpeechText));
    std::filesystem::create_directory(device::path(store::kSpeechText));
    EXPECT_FALSE(parlume::customMessage());
}

// What a notification is made of is kept between notifications while its files stay
// as they are: each change, however small (same size, within the same second), is
// heard at the next notification.
TEST_F(SpeechTest, AChangeBetweenTwoNotificationsIsHeardAtTheSecond) {
    auto info = [](const char* identifier, const char* name) {
        return std::string("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>") +
               identifier + "</string><key>CFBundleName</key><string>" + name + "</string></dict></plist>\n";
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::optional<std::string> second; // the second sentence; nothing when none is said
    };
    const Case cases[] = {
        {"template rewritten in place", [&] { put(store::kSpeechText, "Bbbb @Title"); }, "Bbbb Mail"},
        {"template saved by a rename",
         [&] {
             put("/var/mobile/Library/Preferences/Parlume/.t", "Cccc @Title");
             std::filesystem::rename(device::path("/var/mobile/Library/Preferences/Parlume/.t"),
                                     device::path(store::kSpeechText));
         },
         "Cccc Mail"},
        {"template removed", [&] { drop(store::kSpeechText); }, "New Mail notification from: Ben, Dinner?."},
        {"speech switched off", [&] { drop(store::kSpeechToggle); }, std::nullopt},
        {"app renamed in place", [&] { put("/Applications/Mail.app/Info.plist", info("com.example.mail", "Post")); },
         "Aaaa Post"},
        {"app installed before it with its identifier",
         [&] { put("/Applications/AMail.app/Info.plist", info("com.example.mail", "Anew")); }, "Aaaa Anew"},
        {"app removed", [&] { std::filesystem::remove_all(device::path("/Applications/Mail.app")); }, std::nullopt},
        {"linked template's target rewritten", [&] { put("/var/templates/t.txt", "Dddd @Title"); }, "Dddd Mail"},
        {"linked template replaced by a file",
         [&] {
             drop(store::kSpeechText);
             put(store::kSpeechText, "Eeee @Title");
         },
         "Eeee Mail"},
    };
    size_t said = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(store::kSpeechToggle);
        std::filesystem::remove_all(device::path("/Applications/AMail.app"));
        put("/Applications/Mail.app/Info.plist", info("com.example.mail", "Mail"));
        drop(store::kSpeechText);
        if (std::string(c.name).rfind("linked", 0) == 0) {
            put("/var/templates/t.txt", "Aaaa @Title");
            std::filesystem::create_symlink("/var/templates/t.txt", device::path(store::kSpeechText));
        } else {
            put(store::kSpeechText, "Aaaa @Title");
        }
        deliver(BBBulletin::make("com.example.mail", "Anna", "Lunch?"), false);
        c.change();
        deliver(BBBulletin::make("com.example.mail", "Ben", "Dinner?"), false);
        std::vector<speech::SpokenEntry> entries = spoken();
        ASSERT_EQ(entries.size(), said + (c.second ? 2 : 1));
        EXPECT_EQ(entries[said].text, "Aaaa Mail");
        if (c.second) { EXPECT_EQ(entries[said + 1].text, *c.second); }
        said = entries.size();
    }
}

} // namespace

namespace {

// A burst delivered while the speech worker is held, so that what the bound does
// depends on the sentences alone: a sentence of 50 or 51 characters at the slowest
// rate takes 7.5 s or more, so within 30 s wait the summary and the three newest.
TEST_F(SpeechTest, ABurstOverTheBacklogBoundIsSummedUpInTheExtensionsWords) {
    put(store::kSpeechToggle);
    testsupport::writeCatalogue(device::path(parlume::kStringsBundle),
                                {{"SPEECH_MORE_NOTIFICATIONS", "%d further notifications"}});
    // Gettext translates only under a locale of a language.
    std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LANGUAGE", "en", 1);
    parlume::boundSpeechBacklog();
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, savedLocale.c_str());
    speech::holdSpeaking(true);
    std::vector<std::string> asked;
    for (int i = 1; i <= 12; ++i) {
        std::string message = "Lunch number " + std::to_string(i) + "?";
        asked.push_back("New Mail notification from: Anna, " + message + ".");
        deliver(BBBulletin::make("com.example.mail", "Anna", message.c_str())); // both controllers: once
    }
    speech::setBacklogBound(0, nullptr);
    speech::holdSpeaking(false);

    std::vector<speech::SpokenEntry> entries = spoken();
    ASSERT_EQ(entries.size(), 13u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(entries[i].text, asked[i]);
        EXPECT_TRUE(entries[i].skipped);
    }
    EXPECT_EQ(entries[9].text, "9 further notifications");
    EXPECT_FALSE(entries[9].skipped);
    for (size_t i = 10; i < 13; ++i) {
        EXPECT_EQ(entries[i].text, asked[i - 1]);
        EXPECT_FALSE(entries[i].skipped);
    }
}

TEST(SpeechBacklogSentence, CountsInTheExtensionsEnglishWithoutItsStrings) {
    EXPECT_EQ(parlume::moreNotificationsSentence(1), "1 more notification");
    EXPECT_EQ(parlume::moreNotificationsSentence(12), "12 more notifications");
}

} // namespace
