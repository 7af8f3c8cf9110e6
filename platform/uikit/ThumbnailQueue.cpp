#include "ThumbnailQueue.h"

#include <algorithm>

ThumbnailQueue::ThumbnailQueue(size_t count) : count_(count), taken_(new std::atomic<bool>[count]) {
    for (size_t i = 0; i < count; ++i) taken_[i].store(false, std::memory_order_relaxed);
}

void ThumbnailQueue::prefer(size_t first, size_t end) {
    preferredEnd_.store(std::min(end, count_), std::memory_order_relaxed);
    preferredFirst_.store(std::min(first, count_), std::memory_order_relaxed);
}

bool ThumbnailQueue::claim(size_t i) {
    return !taken_[i].load(std::memory_order_relaxed) && !taken_[i].exchange(true, std::memory_order_acq_rel);
}

std::optional<size_t> ThumbnailQueue::take() {
    const size_t first = preferredFirst_.load(std::memory_order_relaxed);
    const size_t end = std::min(preferredEnd_.load(std::memory_order_relaxed), count_);
    for (size_t i = first; i < end; ++i)
        if (claim(i)) return i;
    for (;;) {
        const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_) {
            next_.store(count_, std::memory_order_relaxed); // no wrap-around however often asked
            return std::nullopt;
        }
        if (claim(i)) return i;
    }
}
