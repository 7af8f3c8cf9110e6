#pragma once
// Pictures shrunk by whole factors into means of factor × factor blocks of premultiplied
// RGBA (partial blocks at the right and bottom edges average what they hold), row by row
// as a decoder hands rows over or over a picture in hand.
#include "platform/graphics/ImageLoader.h"

#include <cstddef>
#include <cstdint>

namespace graphics {

// The block factor that keeps the shorter side at least minSide (1 for minSide <= 0).
int reductionFactor(uint64_t width, uint64_t height, int minSide);
// Adds one row of width premultiplied RGBA pixels to the sums of its blocks (four sums a
// block, ceil(width / factor) blocks).
void addRowToBlocks(const uint8_t* px, size_t width, size_t factor, uint64_t* sums);
// One output row of block means from the sums of bandRows rows; the sums are cleared for
// the next band.
void writeBlockMeans(uint64_t* sums, size_t width, size_t factor, uint64_t bandRows, uint8_t* dst);
// A decoded picture shrunk in place; nothing for factor <= 1.
void boxReduce(Decoded& d, int factor);

} // namespace graphics
