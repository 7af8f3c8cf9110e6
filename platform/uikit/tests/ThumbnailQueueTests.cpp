// The thumbnail workers' order: the pictures on screen first, then the rest, each once.
#include "platform/uikit/ThumbnailQueue.h"
#include "platform/uikit/_UIPhotoGridView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

std::vector<size_t> takeAll(ThumbnailQueue& q, size_t most) {
    std::vector<size_t> out;
    while (out.size() < most)
        if (auto i = q.take()) out.push_back(*i);
        else break;
    return out;
}

} // namespace

TEST(ThumbnailQueue, PicturesOnScreenGoFirstAndEachOnce) {
    ThumbnailQueue q(10);
    EXPECT_EQ(takeAll(q, 2), (std::vector<size_t>{0, 1}));
    q.prefer(5, 8); // scrolled down
    EXPECT_EQ(takeAll(q, 4), (std::vector<size_t>{5, 6, 7, 2}));
    q.prefer(1, 4); // back up: 1 and 2 are done, 3 is not
    EXPECT_EQ(takeAll(q, 2), (std::vector<size_t>{3, 4}));
    q.prefer(8, 40); // past the end: clamped
    EXPECT_EQ(takeAll(q, 10), (std::vector<size_t>{8, 9}));
    EXPECT_FALSE(q.take());
    EXPECT_FALSE(q.take());

    ThumbnailQueue empty(0);
    empty.prefer(0, 5);
    EXPECT_FALSE(empty.take());
}

// Workers taking at once, the window moving meanwhile: every picture exactly once.
TEST(ThumbnailQueue, ConcurrentWorkersTakeEveryPictureOnce) {
    constexpr size_t kCount = 5000;
    ThumbnailQueue q(kCount);
    std::vector<std::vector<size_t>> taken(4);
    std::vector<std::thread> workers;
    for (auto& mine : taken)
        workers.emplace_back([&q, &mine] {
            while (auto i = q.take()) mine.push_back(*i);
        });
    for (size_t first = 0; first < kCount; first += 97) q.prefer(kCount - first - 20, kCount - first);
    for (auto& w : workers) w.join();
    std::vector<size_t> all;
    for (const auto& mine : taken) all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), kCount);
    for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(all[i], i);
}

// The grid tells which photos its cells in view show, as it is scrolled.
TEST(PhotoGrid, ReportsThePhotosInViewAsItScrolls) {
    auto grid = UIView::create<_UIPhotoGridView>(CGRectMake(0, 0, 320, 500));
    std::vector<std::pair<size_t, size_t>> told;
    grid->setInViewHandler([&told](size_t first, size_t end) { told.emplace_back(first, end); });
    grid->setPhotoCount(200);
    grid->layoutIfNeeded();
    // Cells of 78.5 points a row of four, 2 apart: rows 0 … 6 reach into 500 points.
    EXPECT_EQ(grid->photosInView(), (std::pair<size_t, size_t>{0, 28}));
    grid->setContentOffset(CGPointMake(0, 80.5 * 20)); // row 20 at the top
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->photosInView(), (std::pair<size_t, size_t>{80, 108}));
    grid->removePhoto(81); // the cells after it move up: photo numbers stay
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->photosInView(), (std::pair<size_t, size_t>{80, 109}));
    EXPECT_EQ(told, (std::vector<std::pair<size_t, size_t>>{{0, 28}, {80, 108}, {80, 109}}));
}
