// Untrusted picture bytes through the decoder that sums a picture row by row: whatever
// both it and the whole decoder accept has the same size and sums. (The summing reader
// skips checksums, so it may also sum a damaged file the whole decoder refuses.)
#include "platform/graphics/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    graphics::PixelSum sum;
    bool summed = graphics::sumPixelsFile(f, sum);
    std::fclose(f);
    graphics::Decoded d;
    bool decoded = graphics::decode({data, size}, d);
    if (!summed || !decoded) return 0; // truncated files may fail one way only at their end
    if (sum.width != d.width || sum.height != d.height) __builtin_trap();
    uint64_t r = 0, g = 0, b = 0;
    for (size_t i = 0; i + 3 < d.rgba.size(); i += 4) r += d.rgba[i], g += d.rgba[i + 1], b += d.rgba[i + 2];
    if (r != sum.r || g != sum.g || b != sum.b) __builtin_trap();
    return 0;
}
