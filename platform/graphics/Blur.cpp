#include "platform/graphics/Blur.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Half-widths of three boxes whose repeated application has the variance of a Gaussian
// with this standard deviation (boxes of odd widths wl and wl + 2, m of the narrower).
void boxesForGauss(double sigma, int half[3]) {
    double wIdeal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    if (wl < 1) wl = 1;
    int wu = wl + 2;
    double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) half[i] = ((i < m ? wl : wu) - 1) / 2;
}

#if defined(__x86_64__) && defined(__gnu_linux__)
#define BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BLUR_CLONES
#endif

// Writes one output row from the window sums, then moves the window down one row.
// Restrict-qualified so the loops vectorise: byte pointers could otherwise alias the sums.
// Windows below 128 rows keep their sums in 16 bits, twice the lanes per instruction:
// (sum + window/2) * ceil(2^16 / window) >> 16 is the rounded mean, and exact for a
// window of equal values.
BLUR_CLONES
void slide16(uint8_t* __restrict out, const uint8_t* __restrict add, const uint8_t* __restrict sub,
             uint16_t* __restrict sums, int n, uint16_t bias, uint16_t mul) {
    for (int i = 0; i < n; ++i) {
        uint16_t s = sums[i];
        out[i] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(s + bias)) * mul) >> 16);
        sums[i] = static_cast<uint16_t>(s + add[i] - sub[i]);
    }
}

// The same for wide windows: round(sum * 2^24 / window) stays below 2^32.
BLUR_CLONES
void slide32(uint8_t* __restrict out, const uint8_t* __restrict add, const uint8_t* __restrict sub,
             uint32_t* __restrict sums, int n, uint32_t mul) {
    for (int i = 0; i < n; ++i) {
        uint32_t s = sums[i];
        out[i] = static_cast<uint8_t>((s * mul + (1u << 23)) >> 24);
        sums[i] = s + add[i] - sub[i];
    }
}

// One box pass down the columns: every output row is the mean of the 2r+1 input rows
// around it, the first and last rows repeated beyond the edges. Works along whole rows,
// so the inner loop runs over contiguous bytes.
void boxPassRows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                 int rowBytes, int rows, int r, uint32_t* sums32, uint16_t* sums16) {
    if (r <= 0) {
        for (int y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, rowBytes);
        return;
    }
    const uint32_t window = 2 * r + 1;
    auto row = [&](int y) { return src + static_cast<size_t>(std::clamp(y, 0, rows - 1)) * srcStride; };
    const uint8_t* first = row(0);
    for (int i = 0; i < rowBytes; ++i) sums32[i] = first[i] * static_cast<uint32_t>(r + 1);
    for (int k = 1; k <= r; ++k) {
        const uint8_t* s = row(k);
        for (int i = 0; i < rowBytes; ++i) sums32[i] += s[i];
    }
    if (window < 128) {
        for (int i = 0; i < rowBytes; ++i) sums16[i] = static_cast<uint16_t>(sums32[i]);
        const uint16_t mul = static_cast<uint16_t>((65536 + window - 1) / window);
        const uint16_t bias = static_cast<uint16_t>(window / 2);
        for (int y = 0; y < rows; ++y)
            slide16(dst + static_cast<size_t>(y) * dstStride, row(y + r + 1), row(y - r), sums16, rowBytes, bias, mul);
    } else {
        const uint32_t mul = static_cast<uint32_t>(((1ull << 24) + window / 2) / window);
        for (int y = 0; y < rows; ++y)
            slide32(dst + static_cast<size_t>(y) * dstStride, row(y + r + 1), row(y - r), sums32, rowBytes, mul);
    }
}

// Swaps rows and columns of 4-byte pixels, in tiles that stay in cache.
void transpose(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width, int height) {
    constexpr int tile = 16;
    for (int y0 = 0; y0 < height; y0 += tile) {
        int y1 = std::min(y0 + tile, height);
        for (int x0 = 0; x0 < width; x0 += tile) {
            int x1 = std::min(x0 + tile, width);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
                for (int x = x0; x < x1; ++x) std::memcpy(dst + static_cast<size_t>(x) * dstStride + y * 4, s + x * 4, 4);
            }
        }
    }
}

// Scratch memory kept per thread: a screen-sized blur every frame should not map and
// fault in fresh pages each time.
struct Scratch {
    std::vector<uint8_t> a, b;
    std::vector<uint32_t> sums32;
    std::vector<uint16_t> sums16;
};

} // namespace

void boxBlurRGBA(uint8_t* pixels, int width, int height, int stride, int radiusPixels) {
    if (!pixels || width <= 0 || height <= 0 || radiusPixels <= 0 || stride < width * 4) return;
    int half[3];
    boxesForGauss(radiusPixels / 2.0, half);

    thread_local Scratch scratch;
    size_t bytes = static_cast<size_t>(width) * height * 4;
    if (scratch.a.size() < bytes) { scratch.a.resize(bytes); scratch.b.resize(bytes); }
    scratch.sums32.resize(static_cast<size_t>(std::max(width, height)) * 4);
    scratch.sums16.resize(scratch.sums32.size());
    uint8_t* a = scratch.a.data();
    uint8_t* b = scratch.b.data();
    uint32_t* s32 = scratch.sums32.data();
    uint16_t* s16 = scratch.sums16.data();
    const size_t rowA = static_cast<size_t>(width) * 4;   // rows of the image as laid out
    const size_t colA = static_cast<size_t>(height) * 4;  // rows of the transposed image

    // Vertical: pixels → a → b → pixels.
    boxPassRows(pixels, stride, a, rowA, width * 4, height, half[0], s32, s16);
    boxPassRows(a, rowA, b, rowA, width * 4, height, half[1], s32, s16);
    boxPassRows(b, rowA, pixels, stride, width * 4, height, half[2], s32, s16);
    // Horizontal, as vertical passes over the transposed image: pixels → a → b → a → b → pixels.
    transpose(pixels, stride, a, colA, width, height);
    boxPassRows(a, colA, b, colA, height * 4, width, half[0], s32, s16);
    boxPassRows(b, colA, a, colA, height * 4, width, half[1], s32, s16);
    boxPassRows(a, colA, b, colA, height * 4, width, half[2], s32, s16);
    transpose(b, colA, pixels, stride, height, width);
}

void adjustSaturationRGBA(uint8_t* pixels, int width, int height, int stride, double factor) {
    if (!pixels || width <= 0 || height <= 0 || factor == 1 || !std::isfinite(factor)) return;
    // Fixed point with 16 fraction bits: l = (wr r + wg g + wb b) >> 16.
    const int wr = static_cast<int>(std::lround(0.2126 * 65536)), wg = static_cast<int>(std::lround(0.7152 * 65536));
    const int wb = 65536 - wr - wg;
    const int f = static_cast<int>(std::lround(factor * 65536));
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            int r = p[0], g = p[1], b = p[2], a = p[3];
            int l = (wr * r + wg * g + wb * b + 32768) >> 16;
            auto mix = [&](int c) {
                int v = l + static_cast<int>((static_cast<int64_t>(f) * (c - l) + 32768) >> 16);
                return static_cast<uint8_t>(std::clamp(v, 0, a));
            };
            p[0] = mix(r);
            p[1] = mix(g);
            p[2] = mix(b);
        }
    }
}
