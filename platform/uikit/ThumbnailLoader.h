#pragma once
// Square thumbnails of picture files, decoded once each on worker threads (shrunk while
// decoding, see UIImage::thumbnailWithFile) and handed to the main run loop one by one
// as they are ready, in the order the workers finish them. The pictures on screen go
// first (see prefer), then the rest from the first on.
#include "platform/objc/Runtime.h"
#include "platform/uikit/ThumbnailQueue.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class UIImage;

class ThumbnailLoader {
public:
    // Runs on the main run loop for each picture: its index in the list and the
    // thumbnail, or null when the file is unreadable, too large or does not decode.
    using Delivery = std::function<void(size_t index, objc::Strong<UIImage> thumbnail)>;

    // Starts at once with the pictures at these device paths, earlier ones first.
    // workers 0 chooses one per processor this process may run on (up to 8).
    ThumbnailLoader(std::vector<std::string> devicePaths, int sidePixels, double scale, Delivery onMain, unsigned workers = 0);
    // Stops the workers (each finishes the picture in hand) and waits for them; nothing
    // is delivered afterwards, also not what was already posted.
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // The pictures first .. end-1 are on screen: workers take them before the others left.
    void prefer(size_t first, size_t end);

    // Pictures delivered so far (on the main run loop).
    size_t delivered() const;
    size_t count() const { return paths_.size(); }
    bool finished() const { return delivered() == count(); }

    // Files larger than this are not read.
    static constexpr size_t kMaxFileBytes = 128u << 20;

private:
    struct Shared {
        explicit Shared(size_t count) : queue(count) {}
        std::atomic<bool> stopped{false}; // set by the destructor; posted work checks it
        ThumbnailQueue queue;             // which picture a worker takes next
        size_t delivered = 0;             // main thread only
        Delivery onMain;                  // main thread only
    };
    void work();

    std::vector<std::string> paths_;   // host paths, resolved at construction
    int side_;                         // thumbnail side in pixels
    double scale_;                     // thumbnails' scale
    std::shared_ptr<Shared> shared_;   // outlives the loader in posted work
    std::vector<std::thread> workers_; // joined by the destructor
};
