#include "store/PreferenceReport.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/tests/DeviceFixture.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/SolidPixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace store;
namespace fs = std::filesystem;

namespace {

class ReportTest : public DeviceTest {
protected:
    PreferenceState describe(const char* name) { return describePreference(store_, *findPreference(name)); }
    static std::vector<uint8_t> png(uint8_t r, uint8_t g, uint8_t b) {
        return encodePNG(*UIImage::imageWithPixels(4, 4, 1, testsupport::solidPixels(4, 4, r, g, b)));
    }
    PreferenceStore store_;
};

} // namespace

TEST(PreferenceInfos, EveryFileOnceWithItsKindAndMarkersWithTheirWords) {
    ASSERT_EQ(preferenceInfos().size(), kPreferenceFiles.size());
    for (size_t i = 0; i < kPreferenceFiles.size(); ++i) {
        const PreferenceInfo& info = preferenceInfos()[i];
        EXPECT_EQ(std::string_view(info.path), kPreferenceFiles[i].path);
        EXPECT_EQ(info.kind, kPreferenceFiles[i].kind);
        EXPECT_EQ(info.word != nullptr, info.kind == FileKind::Marker) << info.path;
        std::string_view file = fileName(info.path);
        EXPECT_EQ(findPreference(file), &info);
        // Cutting four characters takes off ".txt" or ".png", so "BannerColour" and
        // "BannerColour.txt" must lead to the same entry, compared by address.
        EXPECT_EQ(findPreference(file.substr(0, file.size() - 4)), &info);
    }
    EXPECT_EQ(findPreference("BannerColour.png"), nullptr);
    EXPECT_EQ(findPreference("../BannerColour.txt"), nullptr);
    EXPECT_EQ(findPreference(""), nullptr);
}

TEST_F(ReportTest, ContentIsJudgedAsTheAppWouldWriteIt) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        const char* problemPart;
        const char* effectPart;
    };
    const Case cases[] = {
        {"BannerColour.txt", "ff0000", true, "", "banners are tinted ff0000"},
        {"BannerColour.txt", "ff0000\n", false,
         "7 characters where a colour is exactly six hex digits, the last one a line break", "no tint colour"},
        {"BannerColour.txt", "#ff000", false, "no # is allowed", "no tint colour"},
        {"BannerColour.txt", "ff00g0", false, "\"g\" at position 5 is not a hex digit", "no tint colour"},
        {"BannerColourAlpha.txt", "0.6", true, "", "alpha 0.6"},
        {"BannerColourAlpha.txt", "0.6\n", false, "text after the number: \"\\n\"", "alpha 0.6"},
        {"BannerColourAlpha.txt", "half", false, "no number at the start", "alpha 0"},
        {"BannerColourAlpha.txt", "1.5", false, "outside 0 to 1", "alpha 1.5"},
        {"BannerTextColour.txt", "00FF00", true, "", "texts are drawn in 00FF00"},
        {"UnicornEffect.txt", "", true, "", "random colour every 0.1 s"},
        {"SpeechText.txt", "caf\xc3\xa9", false, "not ASCII", "not used: SpeechToggle.txt is absent"},
        {"BannerImage.png", "not a picture", false, "does not decode", "black tint"},
        // A number from 0 to 1, but longer than the reader reads: it reads as nothing.
        {"BannerColourAlpha.txt", "0." + std::string(PreferenceStore::maxTextBytes(), '5'), false,
         "more than the 65536 bytes a reader reads", "the file cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + quotedBytes(c.bytes));
        const char* path = findPreference(c.name)->path;
        put(path, c.bytes);
        PreferenceState st = describe(c.name);
        EXPECT_TRUE(st.present);
        EXPECT_EQ(st.valid, c.valid);
        EXPECT_NE(st.problem.find(c.problemPart), std::string::npos) << st.problem;
        EXPECT_EQ(st.problem.empty(), c.valid);
        EXPECT_NE(st.effect.find(c.effectPart), std::string::npos) << st.effect;
        fs::remove(device::path(path));
    }
    PreferenceState absent = describe("BannerColour");
    EXPECT_FALSE(absent.present);
    EXPECT_TRUE(absent.valid);
    EXPECT_EQ(absent.value, "absent");
    EXPECT_EQ(absent.effect, "no colour background");
    EXPECT_EQ(describe("SpeechText").effect, "not used: SpeechToggle.txt is absent");
    put(kSpeechToggle, "Rip");
    EXPECT_NE(describe("SpeechText").effect.find("the default template is spoken"), std::string::npos);
}

TEST_F(ReportTest, EffectsFollowTheSurfacesPrecedence) {
    // The colour, the picture and the unicorn file are added in rising rank, and each puts the one
    // ranked below it out of use without removing its file.
    put(kBannerColour, "ff0000");
    put(kBannerAutoColor, "Auto Color");
    EXPECT_EQ(describe("BannerAutoColor").effect, "not used: BannerColour.txt comes first");
    std::vector<uint8_t> picture = png(10, 200, 30);
    put(kBannerImage, std::string(picture.begin(), picture.end()));
    EXPECT_EQ(describe("BannerColour").effect, "not used: BannerImage.png comes first");
    // The bytes 10, 200 and 30 are 0a, c8 and 1e in hexadecimal.
    EXPECT_EQ(describe("BannerImage").effect, "banners are tinted with the picture's dominant colour 0ac81e");
    EXPECT_EQ(describe("BannerImage").value, "picture of 4 x 4 pixels");
    put(kUnicornEffect, "Unicorn");
    EXPECT_EQ(describe("BannerImage").effect, "not used: UnicornEffect.txt comes first");
    // The lock screen has files of its own.
    EXPECT_EQ(describe("LockScreenColour").effect, "no colour background");
    EXPECT_EQ(describe("NotificationGlow").effect, "off");
    put(kNotificationGlow, "Glow");
    EXPECT_EQ(describe("NotificationGlow").effect, "no effect: no header colour option is on");
    put(kNotificationAutoColor, "Auto Colour");
    EXPECT_EQ(describe("NotificationGlow").effect, "header colours glow");
}

TEST_F(ReportTest, SetWritesWhatTheAppWritesAndRefusesTheRest) {
    struct Case {
        const char* name;
        const char* value;
        const char* stored;
    };
    const Case good[] = {
        {"BannerColour", "FF00aa", "ff00aa"},
        {"LockScreenColourAlpha.txt", "0.6", "0.6"},
        {"BannerColourAlpha", "1", "1"},
        {"SpeechToggle", "on", "Rip"},
        {"NotificationAutoColor", "Auto Colour", "Auto Colour"},
        {"BannerAutoColor", "on", "Auto Color"},
        {"SpeechText", "@Title says @Preview", "@Title says @Preview"},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setText(store_, *findPreference(c.name), c.value), "");
        EXPECT_EQ(slurp(findPreference(c.name)->path), c.stored);
    }
    const Case bad[] = {
        {"BannerColour", "ff0000\n", "a colour is six hex digits"},
        {"BannerColour", "#ff0000", "a colour is six hex digits"},
        {"BannerColourAlpha", "2", "outside 0 to 1"},
        {"BannerColourAlpha", " 0.5", "white space"},
        {"BannerColourAlpha", "0.5x", "text after the number"},
        {"SpeechToggle", "yes", "\"on\""},
        {"SpeechText", "caf\xc3\xa9", "ASCII"},
        {"BannerImage", "/tmp/x.png", "from a file"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        std::string before = slurp(findPreference(c.name)->path);
        std::string why = setText(store_, *findPreference(c.name), c.value);
        EXPECT_NE(why.find(c.stored), std::string::npos) << why;
        EXPECT_EQ(slurp(findPreference(c.name)->path), before); // the old file stays
    }
}

TEST_F(ReportTest, APictureIsDecodedAndStoredAsPng) {
    const PreferenceInfo& info = *findPreference("LockScreenImage");
    std::vector<uint8_t> picture = png(1, 2, 3);
    EXPECT_EQ(setPicture(store_, info, picture), "");
    objc::Strong<UIImage> stored = store_.readPicture(info.path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 4);
    EXPECT_EQ(slurp(info.path).substr(1, 3), "PNG");
    const std::string junk = "GIF89a not really";
    EXPECT_NE(setPicture(store_, info, std::span(reinterpret_cast<const uint8_t*>(junk.data()), junk.size())), "");
    EXPECT_TRUE(store_.readPicture(info.path)); // unchanged
    EXPECT_NE(setPicture(store_, *findPreference("BannerColour"), picture), "");
}

TEST(QuotedBytes, EscapesWhatATerminalWouldHide) {
    // The length 8 is given because the text holds a zero byte; built from the literal alone, the
    // view would stop after "a".
    EXPECT_EQ(quotedBytes(std::string_view("a\0b\n\"\\\x7f\xc3", 8)), "\"a\\0b\\n\\\"\\\\\\x7f\\xc3\"");
}
