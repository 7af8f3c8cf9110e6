#include "store/PixelSums.h"

#include <cstring>

namespace store {
namespace {

// One pixel read as a little-endian word: red in bits 0-7, green 8-15, blue 16-23.
inline uint32_t word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap32(w);
    return w;
}

// Red and blue are summed together in two 16-bit fields of one 32-bit lane
// (mask 0x00ff00ff), green alone. 256 pixels of 255 stay below 65536, so a
// block of that many cannot carry from one field into the next; the fixed
// trip count lets the compiler replace the block loop with vector code.
constexpr size_t kBlock = 256;

inline void sumBlock(const uint8_t* p, uint32_t& rb, uint32_t& g) {
    uint32_t accRB = 0, accG = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        uint32_t w = word(p + 4 * i);
        accRB += w & 0x00ff00ffu;
        accG += (w >> 8) & 0xffu;
    }
    rb = accRB;
    g = accG;
}

} // namespace

RgbSums sumRGB(const uint8_t* rgba, size_t pixels) {
    RgbSums s;
    if (!rgba) return s;
    size_t i = 0;
    for (; i + kBlock <= pixels; i += kBlock) {
        uint32_t rb, g;
        sumBlock(rgba + 4 * i, rb, g);
        s.r += rb & 0xffffu;
        s.b += rb >> 16;
        s.g += g;
    }
    for (; i < pixels; ++i) {
        const uint8_t* p = rgba + 4 * i;
        s.r += p[0];
        s.g += p[1];
        s.b += p[2];
    }
    return s;
}

RgbSums sumRGBRows(const uint8_t* rgba, size_t width, size_t rows, size_t stride) {
    RgbSums s;
    if (!rgba) return s;
    // Rows without padding are one run, which keeps the block loop on long runs.
    if (stride == width * 4) return sumRGB(rgba, width * rows);
    for (size_t y = 0; y < rows; ++y) {
        RgbSums row = sumRGB(rgba + y * stride, width);
        s.r += row.r;
        s.g += row.g;
        s.b += row.b;
    }
    return s;
}

Rgb8 meanOf(const RgbSums& sums, uint64_t n) {
    if (n == 0) return {};
    return Rgb8{static_cast<uint8_t>(sums.r / n), static_cast<uint8_t>(sums.g / n), static_cast<uint8_t>(sums.b / n)};
}

} // namespace store
