#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

#include <gtest/gtest.h>

using objc::Strong;
using objc::operator""_sel;

namespace {

TEST(NSStringTest, ReplacesEveryOccurrenceLiterallyLeftToRight) {
    struct Case {
        const char* text;
        const char* target;
        const char* with;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"New @Title notification from: @Producer, @Preview.", "@Title", "Mail",
              "New Mail notification from: @Producer, @Preview."},
             {"@Title @Title@Title", "@Title", "X", "X XX"},
             {"aaaa", "aa", "b", "bb"},                    // no overlaps
             {"aaa", "aa", "b", "ba"},                     // left to right
             {"@title @Title", "@Title", "X", "@title X"}, // case-sensitive
             {"a.b.c", ".", "..", "a..b..c"},              // literal, and the replacement is not searched again
             {"abc", "", "X", "abc"},                      // empty target: unchanged
             {"abc", "b", "", "ac"},
             {"h\xc3\xa9llo", "\xc3\xa9", "e", "hello"},
         }) {
        auto s = NSString::string(c.text);
        EXPECT_EQ(s->stringByReplacingOccurrencesOfString(c.target, c.with)->str(), c.out) << c.text << " / " << c.target;
        auto viaRuntime = objc::send<Strong<NSString>>(s, "stringByReplacingOccurrencesOfString:withString:"_sel,
                                                       NSString::string(c.target).get(), NSString::string(c.with).get());
        EXPECT_EQ(viaRuntime->str(), c.out);
    }
    EXPECT_EQ(NSString::string("abc")->stringByReplacingOccurrencesOfString(nullptr, NSString::string("x").get())->str(), "abc");
}

TEST(NSStringTest, LengthCountsUtf16Units) {
    struct Case {
        const char* text;
        size_t units;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", 0}, {"ff00aa", 6}, {"\xe2\x98\xb9", 1}, {"\xf0\x9f\x98\x80!", 3}, {"\xc3\xa9t\xc3\xa9", 3}}) {
        EXPECT_EQ(NSString::string(c.text)->length(), c.units) << c.text;
        EXPECT_EQ(objc::send<unsigned long>(NSString::string(c.text), "length"_sel), c.units);
    }
    EXPECT_EQ(NSString::string("#ff00aa")->substringFromIndex(1)->str(), "ff00aa");
    EXPECT_EQ(NSString::string("\xf0\x9f\x98\x80z")->substringFromIndex(2)->str(), "z");
    EXPECT_TRUE(objc::send<bool>(NSString::string("a"), "isEqualToString:"_sel, NSString::string("a").get()));
    EXPECT_FALSE(NSString::string("a")->isEqualToString(nullptr));
}

TEST(AttributedStringTest, MutableCopyTakesAColorOverARange) {
    auto red = NSNumber::numberWithLong(0xff0000); // stands for a colour object
    auto font = NSNumber::numberWithLong(12);
    auto original = NSAttributedString::make("Hello \xe2\x98\xbb world", {{NSFontAttributeName, font}});
    ASSERT_EQ(original->length(), 13u);

    auto copy = objc::send<Strong<NSMutableAttributedString>>(original, "mutableCopy"_sel);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<objc::Object*>(original.get()));
    objc::send<void>(copy, "addAttribute:value:range:"_sel, NSString::string(NSForegroundColorAttributeName).get(),
                     static_cast<objc::Object*>(red.get()), NSMakeRange(0, copy->length()));
    EXPECT_EQ(copy->attribute(NSForegroundColorAttributeName, 0).get(), red.get());
    EXPECT_EQ(copy->attribute(NSForegroundColorAttributeName, 12).get(), red.get());
    EXPECT_EQ(copy->attribute(NSFontAttributeName, 7).get(), font.get());
    EXPECT_FALSE(original->attribute(NSForegroundColorAttributeName, 0)) << "the original is untouched";
    ASSERT_EQ(copy->runs().size(), 1u);

    // A partial range splits the runs; they stay contiguous and in order.
    auto blue = NSNumber::numberWithLong(0xff);
    copy->addAttribute(NSForegroundColorAttributeName, blue, NSMakeRange(6, 1));
    ASSERT_EQ(copy->runs().size(), 3u);
    EXPECT_EQ(copy->runs()[0].range, NSMakeRange(0, 6));
    EXPECT_EQ(copy->runs()[1].range, NSMakeRange(6, 1));
    EXPECT_EQ(copy->runs()[2].range, NSMakeRange(7, 6));
    EXPECT_EQ(copy->attribute(NSForegroundColorAttributeName, 6).get(), blue.get());
    EXPECT_EQ(copy->byteRange(copy->runs()[1].range), (std::pair<size_t, size_t>{6, 9}));
    // Setting the same value again joins the runs.
    copy->addAttribute(NSForegroundColorAttributeName, red, NSMakeRange(6, 1));
    EXPECT_EQ(copy->runs().size(), 1u);
    // Ranges beyond the end are clamped; past the end nothing holds.
    copy->addAttribute("k", red, NSMakeRange(10, 100));
    EXPECT_EQ(copy->attribute("k", 12).get(), red.get());
    EXPECT_FALSE(copy->attribute("k", 13));
    EXPECT_FALSE(copy->attribute("k", 9));
    copy->removeAttribute("k", NSMakeRange(0, 100));
    EXPECT_EQ(copy->runs().size(), 1u);
    EXPECT_EQ(objc::send<unsigned long>(copy, "length"_sel), 13u);
}

TEST(AttributedStringTest, EmptyTextAndAppending) {
    auto empty = NSMutableAttributedString::make("");
    // In empty text the range is clamped to nothing, so no run may be created.
    empty->addAttribute("k", NSNumber::numberWithLong(1), NSMakeRange(0, 5));
    EXPECT_TRUE(empty->runs().empty());
    auto tail = NSAttributedString::make("xy", {{"k", NSNumber::numberWithLong(2)}});
    empty->appendAttributedString(tail);
    EXPECT_EQ(empty->string(), "xy");
    // Index 1 is the last unit of the appended text, so its attributes must have come along with
    // the characters.
    EXPECT_TRUE(empty->attribute("k", 1));
}

} // namespace
