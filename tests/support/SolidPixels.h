#pragma once
// Pixels of one opaque colour, for the tests that need a picture and do not care what.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// w × h pixels of RGBA bytes, every one (r, g, b, 255).
inline std::vector<uint8_t> solidPixels(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return px;
}

} // namespace testsupport
