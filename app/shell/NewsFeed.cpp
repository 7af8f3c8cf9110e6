#include "app/shell/NewsFeed.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"

namespace app {

namespace {

std::string member(const NSDictionary* item, std::string_view key, size_t maxCharacters) {
    objc::Strong<NSString> text = item->stringForKey(key);
    return text ? shownFeedText(text->str(), maxCharacters) : std::string();
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::string shownFeedText(std::string_view text, size_t maxCharacters) {
    // The byte where character maxCharacters begins, if the text has that many.
    size_t characters = 0, cut = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i])) continue;
        if (characters == maxCharacters) {
            cut = i;
            break;
        }
        ++characters;
    }
    if (cut == 0) return std::string(text);
    // One character goes for the ellipsis; a blank in the last fifth ends the text at a word.
    size_t end = cut;
    do --end;
    while (end > 0 && isContinuation(text[end]));
    size_t blank = end;
    while (blank > end - std::min(end, maxCharacters / 5) && !isBlank(text[blank])) --blank;
    if (isBlank(text[blank])) end = blank;
    while (end > 0 && isBlank(text[end - 1])) --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

std::vector<FeedItem> parseFeed(std::span<const unsigned char> document) {
    std::vector<FeedItem> items;
    objc::Strong<objc::Object> parsed = NSJSONSerialization::JSONObjectWithBytes(document);
    NSArray* list = objc::cast<NSArray>(parsed.get());
    if (!list) return items;
    for (const objc::Strong<objc::Object>& element : *list) {
        NSDictionary* item = objc::cast<NSDictionary>(element.get());
        if (!item) continue;
        items.push_back({member(item, "title", kMaxFeedTitleCharacters), member(item, "message", kMaxFeedMessageCharacters)});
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
