#pragma once
// The welcome page's list: the items of the downloaded feed document, in feed
// order, or the one offline item when the download gave nothing.
#include "app/common/MessageKeys.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct FeedItem {
    std::string title;   // the row's main text and the alert's title
    std::string message; // the row's detail text and the alert's message
    bool operator==(const FeedItem&) const = default;
};

inline constexpr const char* kFeedCellIdentifier = "newFriendCell";
inline constexpr const char* kFeedAlertButton = "Dismiss";

// The most characters of a feed text that rows and the alert show: an alert holds a title
// of a few lines and a message of about twenty on the screen.
inline constexpr size_t kMaxFeedTitleCharacters = 100;
inline constexpr size_t kMaxFeedMessageCharacters = 800;

// text as shown: whole when it has at most maxCharacters characters, else cut to fewer
// (after the last blank near the cut, when there is one) and ended with "…".
std::string shownFeedText(std::string_view text, size_t maxCharacters);

// The items of a feed document: a JSON array of objects with the string members
// "title" and "message". Text that is not JSON, and JSON that is not an array,
// give no items; elements that are not objects are skipped; a member that is
// missing, null or not a string shows as an empty text; other members are ignored.
// Texts longer than the limits above are cut as shownFeedText cuts them.
std::vector<FeedItem> parseFeed(std::span<const unsigned char> document);

// The page's list: the feed's items when the download returned a body (even an
// empty or unparsable one), else one item with the texts of "NO_INTERNET" and
// "NO_INTERNET_MESSAGE".
std::vector<FeedItem> feedItems(const std::optional<std::vector<unsigned char>>& download,
                                const std::function<std::string(std::string_view key)>& localized);

} // namespace app
