#pragma once
// The order in which the thumbnail workers take pictures: the ones the grid shows first
// (wherever it is scrolled to), then the rest from the first on. Each picture is handed
// out once. Safe to use from any thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

class ThumbnailQueue {
public:
    explicit ThumbnailQueue(size_t count);

    // The pictures first .. end-1 are on screen: they go before any other not yet taken.
    void prefer(size_t first, size_t end);
    // The next picture to decode, or nothing when every one is taken.
    std::optional<size_t> take();

private:
    bool claim(size_t i);

    size_t count_;                               // pictures
    std::unique_ptr<std::atomic<bool>[]> taken_; // by index
    std::atomic<size_t> next_{0};                // where the rest goes on from
    std::atomic<size_t> preferredFirst_{0};      // the pictures on screen; the two may be
    std::atomic<size_t> preferredEnd_{0};        // read a moment apart, any index is valid
};
