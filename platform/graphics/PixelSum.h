#pragma once
// The sums of a picture's pixels, read from its file a row at a time.
#include <cstdint>
#include <cstdio>

namespace graphics {

struct PixelSum {
    int width = 0;  // pixels per row
    int height = 0; // rows
    uint64_t r = 0; // sums over every pixel of the premultiplied red,
    uint64_t g = 0; // green
    uint64_t b = 0; // and blue bytes, as decode() would give them
};
// Decodes the picture in an open file (from its start) row by row and sums its
// premultiplied pixels, holding one row at a time (an interlaced PNG, whose passes
// each cover the whole picture, is held whole); false for what decode refuses.
bool sumPixelsFile(std::FILE* file, PixelSum& out);

} // namespace graphics
