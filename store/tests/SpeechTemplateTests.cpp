/*
 * Runs one table of templates through fillSpeechTemplate, which replaces @Title, then @Producer,
 * then @Preview, each over the whole text left by the pass before. The cases fix the results of
 * that order and of exact, case-sensitive matching.
 */
#include "store/SpeechTemplate.h"

#include <gtest/gtest.h>

using store::fillSpeechTemplate;

TEST(SpeechTemplate, PlaceholdersAreReplacedEverywhereInOrder) {
    struct Case { const char* templ; const char* title; const char* producer; const char* preview; const char* sentence; };
    // With the title "Mail @Producer", the first pass turns "@Title" into "Mail @Producer" and the
    // second turns that into "Mail Anna"; another order of passes would give another sentence.
    const Case cases[] = {
        {"New @Title notification from: @Producer, @Preview.", "Mail", "Anna", "Lunch?", "New Mail notification from: Anna, Lunch?."},
        {"No placeholders at all", "Mail", "Anna", "Lunch?", "No placeholders at all"},
        {"@Title and @Title", "Mail", "Anna", "Lunch?", "Mail and Mail"},
        {"@title and @TITLE", "Mail", "Anna", "Lunch?", "@title and @TITLE"},            // case-sensitive
        {"@Title", "Mail @Producer", "Anna", "x", "Mail Anna"},                            // a later pass sees an earlier value
        {"@Preview", "Mail", "Anna", "says @Title to @Producer", "says @Title to @Producer"},  // the last pass's value is kept
        {"@Titl@Title@", "Mail", "Anna", "x", "@TitlMail@"},
        {"@Producer@Producer", "Mail", "@Pro", "x", "@Pro@Pro"},                           // no overlaps, left to right
        {"", "Mail", "Anna", "Lunch?", ""},
        {"@Title:@Producer:@Preview", "", "", "", "::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(fillSpeechTemplate(c.templ, c.title, c.producer, c.preview), c.sentence);
    }
}
