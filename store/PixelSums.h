#pragma once
// Channel sums over RGBA8 pixels: the walk behind an image's dominant colour.
#include <cstddef>
#include <cstdint>

#include "store/ColorText.h"

namespace store {

struct RgbSums {
    uint64_t r = 0; // sum of the red bytes
    uint64_t g = 0; // sum of the green bytes
    uint64_t b = 0; // sum of the blue bytes
    bool operator==(const RgbSums&) const = default;
};

// Sums the red, green and blue bytes of the first `pixels` pixels of a buffer
// of 4 bytes a pixel (red, green, blue, alpha); alpha is not used.
RgbSums sumRGB(const uint8_t* rgba, size_t pixels);
// The same over a bitmap of `rows` rows of `stride` bytes: the first `width`
// pixels of each row, so that the padding at the end of a row is never summed.
RgbSums sumRGBRows(const uint8_t* rgba, size_t width, size_t rows, size_t stride);

// Each sum divided by n as unsigned integers, truncated; black for n == 0.
Rgb8 meanOf(const RgbSums& sums, uint64_t n);

} // namespace store
