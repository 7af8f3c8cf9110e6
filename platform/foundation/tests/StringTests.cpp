#include "DeviceFixture.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

#include <cmath>

using namespace objc;

namespace {
Strong<NSString> str(std::string_view s) { return NSString::string(s); }
} // namespace

TEST(Strings, FloatValueReadsTheLeadingNumberAsThePhoneDoes) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"0.5", 0.5f},
        {"  0.75", 0.75f},
        {"\t\n 1", 1.0f},
        {"1.", 1.0f},
        {".25", 0.25f},
        {"-0.5", -0.5f},
        {"+2", 2.0f},
        {"0.6abc", 0.6f},
        {"12 34", 12.0f},
        {"1e2", 100.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"2E-1x", 0.2f},
        {"1.5.5", 1.5f},
        {"", 0.0f},
        {"abc", 0.0f},
        {".", 0.0f},
        {"-", 0.0f},
        {"+.", 0.0f},
        {"x1", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"0x10", 0.0f},
        {"1e-400", 0.0f},
        {"0.000000000000000000000000000000000000000000000001", 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(c.text)->floatValue(), c.value) << '"' << c.text << '"';
        EXPECT_EQ(send<float>(str(c.text), sel("floatValue")), c.value) << c.text;
    }
    EXPECT_EQ(str("1e400")->floatValue(), HUGE_VALF);
    EXPECT_EQ(str("-1e39")->floatValue(), -HUGE_VALF);
    EXPECT_EQ(str("340282356779733661637539395458142568448")->floatValue(), HUGE_VALF);
    EXPECT_EQ(str(" 3.25 ")->doubleValue(), 3.25);
}

TEST(Strings, LengthSubstringAndReplacementCountUtf16Units) {
    // "é" is one unit, "😀" two.
    EXPECT_EQ(send<unsigned long>(str("#a😀é"), sel("length")), 5u);
    EXPECT_EQ(send<Strong<NSString>>(str("#ff00aa"), sel("substringFromIndex:"), 1ul)->str(), "ff00aa");
    // The emoji fills units 0 and 1, so index 2 is the "a".
    EXPECT_EQ(str("😀ab")->substringFromIndex(2)->str(), "ab");
    // An index past the end gives an empty string, not a failure.
    EXPECT_EQ(str("ab")->substringFromIndex(9)->str(), "");
    auto replaced = send<Strong<NSString>>(str("@Title says @Title"), sel("stringByReplacingOccurrencesOfString:withString:"),
                                           str("@Title"), str("Tovaret"));
    EXPECT_EQ(replaced->str(), "Tovaret says Tovaret");
    EXPECT_EQ(str("aaa")->stringByReplacingOccurrencesOfString("aa", "b")->str(), "ba");
}

TEST(Strings, CharacterSetsFindCharactersOutsideTheHexDigits) {
    auto hex = send<Strong<NSCharacterSet>>(NSCharacterSet::classObject(), sel("characterSetWithCharactersInString:"),
                                            str("0123456789ABCDEFabcdef"));
    ASSERT_TRUE(hex);
    auto outside = send<Strong<NSCharacterSet>>(hex, sel("invertedSet"));
    struct Case {
        const char* text;
        unsigned long location;
        unsigned long length;
    };
    const Case cases[] = {
        {"ff00AA", NSNotFound, 0},
        {"", NSNotFound, 0},
        {"ff00ag", 5, 1},
        {"g", 0, 1},
        {"é0", 0, 1},
        {"a😀b", 1, 2},
        {"aa😀", 2, 2},
        {"😀z", 0, 2},
    };
    for (const auto& c : cases) {
        NSRange r = send<NSRange>(str(c.text), sel("rangeOfCharacterFromSet:"), outside.get());
        EXPECT_EQ(r.location, c.location) << c.text;
        EXPECT_EQ(r.length, c.length) << c.text;
    }
    EXPECT_EQ(str("xyz1")->rangeOfCharacterFromSet(hex.get()), NSMakeRange(3, 1));
    EXPECT_TRUE(send<bool>(outside, sel("characterIsMember:"), unsigned('g')));
    EXPECT_FALSE(send<bool>(outside, sel("characterIsMember:"), unsigned('F')));
    EXPECT_TRUE(outside->invertedSet()->characterIsMember('F'));
    EXPECT_EQ(str("abc")->rangeOfCharacterFromSet(nullptr).location, NSNotFound);
}

using StringFiles = DeviceTest;

TEST_F(StringFiles, WritesAndReadsTextByEncoding) {
    // Writing does not create folders, as the /missing case below shows, so the parent has to
    // exist first.
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath("/p", true));
    // The error argument is null, so a failure shows in the returned bool alone.
    auto write = [](std::string_view text, const char* path, unsigned long encoding) {
        return send<bool>(str(text), sel("writeToFile:atomically:encoding:error:"), str(path), true, encoding,
                          static_cast<Strong<Object>*>(nullptr));
    };
    // A failed read returns an empty Strong, which the checks below test as false.
    auto read = [](const char* path, unsigned long encoding) {
        return send<Strong<NSString>>(NSString::classObject(), sel("stringWithContentsOfFile:encoding:error:"), str(path),
                                      encoding, static_cast<Strong<Object>*>(nullptr));
    };
    EXPECT_TRUE(write("Say @Title", "/p/SpeechText.txt", NSASCIIStringEncoding));
    EXPECT_EQ(slurp("/p/SpeechText.txt"), "Say @Title");
    ASSERT_TRUE(read("/p/SpeechText.txt", NSASCIIStringEncoding));
    EXPECT_EQ(read("/p/SpeechText.txt", NSASCIIStringEncoding)->str(), "Say @Title");

    // Outside ASCII: refused, the old content stays.
    EXPECT_FALSE(write("Say ☹", "/p/SpeechText.txt", NSASCIIStringEncoding));
    EXPECT_EQ(slurp("/p/SpeechText.txt"), "Say @Title");
    // UTF-8 takes it, and only UTF-8 reads it back.
    EXPECT_TRUE(write("Say ☹", "/p/Other.txt", NSUTF8StringEncoding));
    EXPECT_FALSE(read("/p/Other.txt", NSASCIIStringEncoding));
    EXPECT_EQ(read("/p/Other.txt", NSUTF8StringEncoding)->str(), "Say ☹");
    // The byte 0xff cannot occur in UTF-8, so the read must fail as a whole and not return the "a"
    // before it.
    put("/p/Broken.txt", "a\xff");
    EXPECT_FALSE(read("/p/Broken.txt", NSUTF8StringEncoding));
    // Unknown encodings, missing folders and missing files fail.
    EXPECT_FALSE(write("x", "/p/X.txt", 30));
    EXPECT_FALSE(write("x", "/missing/X.txt", NSASCIIStringEncoding));
    EXPECT_FALSE(read("/p/Nothing.txt", NSASCIIStringEncoding));
    // The short form takes no encoding and no error argument.
    EXPECT_TRUE(send<bool>(str("plain"), sel("writeToFile:atomically:"), str("/p/Plain.txt"), true));
    EXPECT_EQ(slurp("/p/Plain.txt"), "plain");
}

TEST(Strings, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},     {"é☹😀", true},           {"\xEF\xBF\xBD", true},      {"", true}, {"\xff", false}, {"a\xc3", false},
        {"\xc0\xaf", false}, {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}
