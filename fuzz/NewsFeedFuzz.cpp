// The welcome page's feed document: any bytes give a list of items, never a crash.
#include "app/shell/NewsFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<app::FeedItem> items = app::parseFeed({data, size});
    for (const app::FeedItem& item : items) (void)(item.title.size() + item.message.size());
    return 0;
}
