/*
 * Turns a downloaded JSON body into title and message rows, or supplies one offline row when there
 * was no body. feedItems makes that choice and leaves the parsing to parseFeed.
 */
#include "app/shell/NewsFeed.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"

namespace app {

namespace {

std::string member(const NSDictionary* item, std::string_view key) {
    objc::Strong<NSString> text = item->stringForKey(key);
    return text ? text->str() : std::string();
}

} // namespace

std::vector<FeedItem> parseFeed(std::span<const unsigned char> document) {
    std::vector<FeedItem> items;
    // This reference has to outlive the loop, because list and item are plain pointers into the
    // parsed tree.
    objc::Strong<objc::Object> parsed = NSJSONSerialization::JSONObjectWithBytes(document);
    NSArray* list = objc::cast<NSArray>(parsed.get());
    if (!list) return items;
    for (const objc::Strong<objc::Object>& element : *list) {
        NSDictionary* item = objc::cast<NSDictionary>(element.get());
        if (!item) continue;
        items.push_back({member(item, "title"), member(item, "message")});
    }
    return items;
}

std::vector<FeedItem> feedItems(const std::optional<std::vector<unsigned char>>& download,
                                const std::function<std::string(std::string_view)>& localized) {
    // Presence is tested, not size: an empty body leads to an empty list, not to the offline row.
    if (download) return parseFeed(*download);
    auto text = [&](const char* key) { return localized ? localized(key) : std::string(key); };
    return {FeedItem{text(kNoInternetKey), text(kNoInternetMessageKey)}};
}

} // namespace app
