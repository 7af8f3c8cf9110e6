#include "app/shell/NewsFeed.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

std::vector<unsigned char> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::vector<FeedItem> parse(std::string_view s) { return parseFeed(bytes(s)); }

} // namespace

TEST(NewsFeed, ItemsInFeedOrder) {
    EXPECT_EQ(parse(R"([{"title":"One","message":"First"},{"title":"Two","message":"Second","extra":[1,2]},
                        {"message":"Third","title":"Three","title2":"x"}])"),
              (std::vector<FeedItem>{{"One", "First"}, {"Two", "Second"}, {"Three", "Third"}}));
    EXPECT_EQ(parse("[]"), std::vector<FeedItem>{});
}

TEST(NewsFeed, WhatIsNotAnArrayOfObjectsShowsNothingOrAnEmptyText) {
    for (const char* doc : {"", "not json", "{\"title\":\"a\",\"message\":\"b\"}", "\"text\"", "42", "null", "[1,2", "[] []"})
        EXPECT_EQ(parse(doc), std::vector<FeedItem>{}) << doc;
    EXPECT_EQ(parse(R"([1, "two", null, [], {"title":"Kept","message":"ok"}, true])"), (std::vector<FeedItem>{{"Kept", "ok"}}));
    EXPECT_EQ(parse(R"([{"title":7,"message":null},{"message":{"a":1}},{}])"),
              (std::vector<FeedItem>{{"", ""}, {"", ""}, {"", ""}}));
}

TEST(NewsFeed, NoDownloadGivesTheOfflineRow) {
    std::vector<std::string> asked;
    auto localized = [&](std::string_view key) {
        asked.emplace_back(key);
        return "text of " + std::string(key);
    };
    EXPECT_EQ(feedItems(std::nullopt, localized),
              (std::vector<FeedItem>{{"text of NO_INTERNET", "text of NO_INTERNET_MESSAGE"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"NO_INTERNET", "NO_INTERNET_MESSAGE"}));
    // A body, even an empty or broken one, is a download: no offline row.
    EXPECT_EQ(feedItems(bytes(""), localized), std::vector<FeedItem>{});
    EXPECT_EQ(feedItems(bytes("<html>"), localized), std::vector<FeedItem>{});
    EXPECT_EQ(feedItems(bytes(R"([{"title":"a","message":"b"}])"), localized), (std::vector<FeedItem>{{"a", "b"}}));
}

TEST(NewsFeed, LongTextsAreCutWithAnEllipsis) {
    const std::string e = "\u2026";
    struct Case {
        std::string text;
        size_t max;
        std::string shown;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"one two three four", 15, "one two three" + e}, // at the blank in the last fifth
        {"abcdefghijk", 10, "abcdefghi" + e},            // no blank near: at a character
        {"abcdefg   hijk", 10, "abcdefg" + e},           // blanks before the cut go
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 10,
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9" + e}, // characters, not bytes
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shownFeedText(c.text, c.max), c.shown) << c.text;

    // A feed's texts come cut to what an alert holds.
    std::string title(100000, 'T'), message;
    while (message.size() < 7500000) message += "words of a message ";
    auto items = parse("[{\"title\":\"" + title + "\",\"message\":\"" + message + "\"}]");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, std::string(kMaxFeedTitleCharacters - 1, 'T') + e);
    EXPECT_LE(items[0].message.size(), kMaxFeedMessageCharacters + 2);
    EXPECT_EQ(items[0].message.rfind(e), items[0].message.size() - e.size());
    EXPECT_EQ(items[0].message.compare(0, 18, "words of a message"), 0);
}
