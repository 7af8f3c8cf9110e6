/*
 * Checks how notification markup becomes plain text and how that text is kept within its byte
 * limit. A table of pairs covers tags, entities and malformed input through plainText, and the
 * second test feeds both plainText and bounded with text that is too long or contains a null byte.
 */
#include "platform/springboard/NotificationMarkup.h"

#include <gtest/gtest.h>

using notificationmarkup::bounded;
using notificationmarkup::kMaxTextBytes;
using notificationmarkup::plainText;

// Among the entities left as written, 0xD800 is a surrogate and 1114112 is 0x110000, one past the
// last Unicode code point.
TEST(NotificationMarkup, ReducesTheMarkupToPlainText) {
    struct Case {
        const char* markup;
        const char* text;
    } cases[] = {
        {"plain words", "plain words"},
        {"<b>bold</b> <i>it</i> <u>under</u>", "bold it under"},
        {"<B>loud</B>", "loud"},
        {"see <a href=\"https://x.test/?a=1&amp;b=2\">the page</a>", "see the page"},
        {"<img src=\"/tmp/x.png\" alt=\"a cat\"/> sleeps", "a cat sleeps"},
        {"<img src='x.png'>", ""},
        {"one<br>two<br/>three", "one\ntwo\nthree"},
        {"&lt;tag&gt; &amp; &quot;q&quot; &apos;a&apos;", "<tag> & \"q\" 'a'"},
        {"&#65;&#x42;&#X43; &#8364;", "ABC \xE2\x82\xAC"},
        // What is no tag or entity stays as written.
        {"a < b && c > d", "a < b && c > d"},
        {"<script>x</script>", "<script>x</script>"},
        {"<bold>", "<bold>"},
        {"unclosed <b", "unclosed <b"},
        {"&nosuch; &#0; &#xD800; &#1114112; &#;", "&nosuch; &#0; &#xD800; &#1114112; &#;"},
        {"&amp", "&amp"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(plainText(c.markup), c.text) << c.markup;
}

TEST(NotificationMarkup, KeepsWithinTheLimitAtACharacterBoundary) {
    std::string euros;
    // Each euro sign is three bytes, so the input is three times the limit and a size divisible by
    // three shows that none was split.
    for (size_t i = 0; i < kMaxTextBytes; ++i) euros += "\xE2\x82\xAC";
    std::string out = plainText(euros);
    EXPECT_LE(out.size(), kMaxTextBytes);
    EXPECT_EQ(out.size() % 3, 0u);
    EXPECT_EQ(bounded(out), out);

    // The explicit length of 3 carries the null byte into the string; a bare literal would end at
    // it.
    EXPECT_EQ(bounded(std::string("a\0b", 3)), "ab");
    // Five bytes hold one euro sign and two bytes of the next, so the result falls back to three.
    EXPECT_EQ(bounded("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
    // A huge body of tags alone comes to almost nothing (a tag cut at the limit stays as text), quickly.
    std::string tags;
    for (int i = 0; i < 100000; ++i) tags += "<b></b>";
    EXPECT_LT(plainText(tags).size(), 8u);
}
