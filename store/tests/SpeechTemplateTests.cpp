#include "store/SpeechTemplate.h"

#include "platform/speech/Speech.h"
#include "tests/support/PlainSpeechFill.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using store::fillSpeechTemplate;

namespace {

// No cut: every sentence here is far shorter.
constexpr size_t kUncut = 1 << 20;

std::string repeated(std::string_view text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

} // namespace

TEST(SpeechTemplate, PlaceholdersAreReplacedEverywhereInOrder) {
    struct Case {
        const char* templ;
        const char* title;
        const char* producer;
        const char* preview;
        const char* sentence;
    };
    const Case cases[] = {
        {"New @Title notification from: @Producer, @Preview.", "Mail", "Anna", "Lunch?",
         "New Mail notification from: Anna, Lunch?."},
        {"No placeholders at all", "Mail", "Anna", "Lunch?", "No placeholders at all"},
        {"@Title and @Title", "Mail", "Anna", "Lunch?", "Mail and Mail"},
        {"@title and @TITLE", "Mail", "Anna", "Lunch?", "@title and @TITLE"}, // case-sensitive
        {"@Title", "Mail @Producer", "Anna", "x", "Mail Anna"},               // a later pass sees an earlier value
        {"@Preview", "Mail", "Anna", "says @Title to @Producer", "says @Title to @Producer"}, // the last pass's value is kept
        {"@Titl@Title@", "Mail", "Anna", "x", "@TitlMail@"},
        {"@Producer@Producer", "Mail", "@Pro", "x", "@Pro@Pro"}, // no overlaps, left to right
        {"@Title"
         "ducer",
         "@Pro", "Anna", "x", "Anna"},                            // a placeholder made across a value's end
        {"@Pre@Producer", "Mail", "view@Prev", "M", "M@Prev"},    // and across its start
        {"@Title@Title@Title", "@Pre", "x", "M", "@Pre@Pre@Pre"}, // the next pass never sees "@Pre@Pre"
        {"@@Title", "Producer", "Anna", "x", "Anna"},
        {"", "Mail", "Anna", "Lunch?", ""},
        {"@Title:@Producer:@Preview", "", "", "", "::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(fillSpeechTemplate(c.templ, c.title, c.producer, c.preview, kUncut), c.sentence);
        EXPECT_EQ(*testsupport::plainSpeechFill(c.templ, c.title, c.producer, c.preview), c.sentence);
    }
}

// The bounded fill is the cut of the whole sentence, whatever the placeholders do
// inside the values and wherever the cut falls: random small texts built from
// pieces of the placeholders, every cut from nothing to past the end.
TEST(SpeechTemplate, TheBoundedFillIsTheCutOfTheWholeSentence) {
    const std::string pieces[] = {
        "@",  "@Title",   "@Producer", "@Preview",         "@Pro", "@Pre", "ducer", "view", "Ti", "tle", " ",
        "ab", "\xC3\xA9", "\xA9",      "\xF0\x9F\x98\x80", ""};
    std::mt19937 random(20270101);
    auto text = [&](size_t most) {
        std::string t;
        for (size_t n = random() % (most + 1); n > 0; --n) t += pieces[random() % std::size(pieces)];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string templ = text(8), title = text(5), producer = text(5), preview = text(4);
        std::string whole = *testsupport::plainSpeechFill(templ, title, producer, preview);
        for (size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{12}, size_t{30}, size_t{100}}) {
            ASSERT_EQ(fillSpeechTemplate(templ, title, producer, preview, cut), speech::limitSentence(whole, cut))
                << "template '" << templ << "' title '" << title << "' producer '" << producer << "' preview '" << preview
                << "' cut " << cut;
        }
    }
}

// Values that multiply placeholders: the plain passes would build hundreds of
// megabytes (or run out of memory); the sentence is the cut all the same.
TEST(SpeechTemplate, MultiplyingValuesGiveTheCutSentence) {
    const size_t cap = speech::maxSpokenCharacters();
    struct Case {
        const char* name;
        std::string templ, title, producer, preview;
        std::string sentence;
    };
    const std::string message(8192, 'x');
    const Case cases[] = {
        {"app name of producers, title of previews", "New @Title notification from: @Producer, @Preview.",
         repeated("@Producer", 28), repeated("@Preview", 1024), message,
         "New " + std::string(cap - 4, 'x')}, // a run longer than any word is cut at the limit
        {"template of producers", repeated("@Producer", 6500), "Mail", repeated("@Preview ", 1024), "hi",
         speech::limitSentence(repeated("hi ", cap), cap)},
        // Everything the later passes are given comes to nothing: the fill still ends.
        {"values that vanish", repeated("@Title", 10000), repeated("@Producer", 7000), repeated("@Preview", 1000), "", ""},
        {"vanishing values, then words", repeated("@Title", 10000) + " end", repeated("@Producer", 7000),
         repeated("@Preview", 1000), "", " end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fillSpeechTemplate(c.templ, c.title, c.producer, c.preview), c.sentence);
    }
}
