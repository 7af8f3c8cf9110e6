/*
 * Feeds literal JSON to the parser and to the step that chooses between a downloaded body and the
 * offline row. Bad input never raises an error: it yields fewer items or empty texts, and only an
 * absent download brings the offline row.
 */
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
    // A broken or trailing part voids the whole document: "[1,2" and "[] []" give no items.
    for (const char* doc : {"", "not json", "{\"title\":\"a\",\"message\":\"b\"}", "\"text\"", "42", "null", "[1,2", "[] []"})
        EXPECT_EQ(parse(doc), std::vector<FeedItem>{}) << doc;
    // Inside a valid array, elements that are not objects are dropped singly and the rest kept.
    EXPECT_EQ(parse(R"([1, "two", null, [], {"title":"Kept","message":"ok"}, true])"),
              (std::vector<FeedItem>{{"Kept", "ok"}}));
    // An object always makes a row, even {}, with empty text for each unusable field.
    EXPECT_EQ(parse(R"([{"title":7,"message":null},{"message":{"a":1}},{}])"),
              (std::vector<FeedItem>{{"", ""}, {"", ""}, {"", ""}}));
}

TEST(NewsFeed, NoDownloadGivesTheOfflineRow) {
    std::vector<std::string> asked;
    auto localized = [&](std::string_view key) { asked.emplace_back(key); return "text of " + std::string(key); };
    EXPECT_EQ(feedItems(std::nullopt, localized),
              (std::vector<FeedItem>{{"text of NO_INTERNET", "text of NO_INTERNET_MESSAGE"}}));
    // Just two lookups, title before message.
    EXPECT_EQ(asked, (std::vector<std::string>{"NO_INTERNET", "NO_INTERNET_MESSAGE"}));
    // A body, even an empty or broken one, is a download: no offline row.
    EXPECT_EQ(feedItems(bytes(""), localized), std::vector<FeedItem>{});
    EXPECT_EQ(feedItems(bytes("<html>"), localized), std::vector<FeedItem>{});
    EXPECT_EQ(feedItems(bytes(R"([{"title":"a","message":"b"}])"), localized), (std::vector<FeedItem>{{"a", "b"}}));
}
