#pragma once
// PNG writing through libpng.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace graphics {

// 8-bit RGBA PNG with straight alpha from premultiplied rows; empty on failure.
std::vector<uint8_t> encodePNG(const uint8_t* premultipliedRGBA, int width, int height, size_t stride);

} // namespace graphics
