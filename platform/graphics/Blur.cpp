#include "platform/graphics/Blur.h"
#include "platform/graphics/BlurStrip.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__x86_64__) && defined(__gnu_linux__)
#define BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BLUR_CLONES
#endif

constexpr int kStrip = kBlurStrip;

// The passes of blurStripPasses with the sums in plain arrays, Sum wide enough for every
// window, for any processor.
template <class Sum>
BLUR_INLINE inline void stripPasses(uint8_t* img, size_t stride, int rows, const BoxPass pass[3], uint8_t* ring0,
                                    uint8_t* ring1) {
    constexpr size_t S = kStrip;
    const int mask0 = blurRingRows(pass[1].r) - 1, mask1 = blurRingRows(pass[2].r) - 1;
    const int lag1 = pass[1].r + 1, lag2 = lag1 + pass[2].r + 1;
    auto input = [&](int k, int y) BLUR_INLINE -> const uint8_t* {
        if (k == 0) return img + static_cast<size_t>(y) * stride;
        if (k == 1) return ring0 + static_cast<size_t>(y & mask0) * S;
        return ring1 + static_cast<size_t>(y & mask1) * S;
    };
    auto output = [&](int k, int y) BLUR_INLINE -> uint8_t* {
        if (k == 0) return ring0 + static_cast<size_t>(y & mask0) * S;
        if (k == 1) return ring1 + static_cast<size_t>(y & mask1) * S;
        return img + static_cast<size_t>(y) * stride;
    };
    Sum sums[3][S];
    // The window over rows -r .. r of pass k's input.
    auto begin = [&](int k) BLUR_INLINE {
        const int r = pass[k].r;
        const uint8_t* first = input(k, 0);
        for (size_t i = 0; i < S; ++i) sums[k][i] = static_cast<Sum>(first[i] * (r + 1));
        for (int j = 1; j <= r; ++j) {
            const uint8_t* s = input(k, std::min(j, rows - 1));
            for (size_t i = 0; i < S; ++i) sums[k][i] = static_cast<Sum>(sums[k][i] + s[i]);
        }
    };
    // Writes pass k's row y from its sums, then moves the window down one row.
    auto step = [&](int k, int y) BLUR_INLINE {
        const BoxPass& p = pass[k];
        const uint8_t* __restrict add = input(k, std::min(y + p.r + 1, rows - 1));
        const uint8_t* __restrict sub = input(k, std::max(y - p.r, 0));
        uint8_t* __restrict out = output(k, y);
        Sum* __restrict sum = sums[k];
        if (p.r == 0) {
            for (size_t i = 0; i < S; ++i) out[i] = static_cast<uint8_t>(sum[i]);
        } else if (p.narrow) {
            const uint32_t bias = p.bias, mul = p.mul;
            for (size_t i = 0; i < S; ++i)
                out[i] = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(sum[i] + bias)) * mul) >> 16);
        } else {
            const uint32_t mul = p.mul;
            for (size_t i = 0; i < S; ++i) out[i] = static_cast<uint8_t>((sum[i] * mul + (1u << 23)) >> 24);
        }
        for (size_t i = 0; i < S; ++i) sum[i] = static_cast<Sum>(sum[i] + add[i] - sub[i]);
    };
    begin(0);
    const int steps = rows + lag2;
    for (int t = 0; t < steps; ++t) {
        if (t < rows) step(0, t);
        if (t == lag1 - 1) begin(1);
        if (t >= lag1 && t - lag1 < rows) step(1, t - lag1);
        if (t == lag2 - 1) begin(2);
        if (t >= lag2) step(2, t - lag2);
    }
}

// The portable kernel, compiled for each instruction set: 16-bit sums when every window
// is narrow, 32-bit ones otherwise.
BLUR_CLONES
void portable(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    if (pass[0].narrow && pass[1].narrow && pass[2].narrow) stripPasses<uint16_t>(img, stride, rows, pass, ring0, ring1);
    else stripPasses<uint32_t>(img, stride, rows, pass, ring0, ring1);
}

#if defined(__SSE2__)
// Eight 16-bit sums a register: the x86-64 baseline.
struct SSE2 {
    using V = __m128i;
    static constexpr int kLoads = 4;
    static constexpr int kLanes = 8;
    static V splat(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static void load2(const uint8_t* p, V& a, V& b) {
        const V bytes = _mm_loadu_si128(reinterpret_cast<const V*>(p)), zero = _mm_setzero_si128();
        a = _mm_unpacklo_epi8(bytes, zero);
        b = _mm_unpackhi_epi8(bytes, zero);
    }
    static void store2(uint8_t* p, V a, V b) { _mm_storeu_si128(reinterpret_cast<V*>(p), _mm_packus_epi16(a, b)); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
};

// Transposes a 4 × 4 block of 4-byte pixels: four 16-byte loads, the two rounds of
// unpacking that turn rows into columns, four 16-byte stores.
inline void transpose4x4(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + srcStride));
    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * srcStride));
    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * srcStride));
    __m128i t0 = _mm_unpacklo_epi32(r0, r1); // a0 b0 a1 b1
    __m128i t1 = _mm_unpacklo_epi32(r2, r3); // c0 d0 c1 d1
    __m128i t2 = _mm_unpackhi_epi32(r0, r1); // a2 b2 a3 b3
    __m128i t3 = _mm_unpackhi_epi32(r2, r3); // c2 d2 c3 d3
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + dstStride), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * dstStride), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * dstStride), _mm_unpackhi_epi64(t2, t3));
}
#endif

// Swaps rows and columns of 4-byte pixels: tiles of 32 × 32 pixels (4 KB read, 4 KB
// written, 32 cache lines each way) so that every line fetched is used whole, and
// within a tile 4 × 4 blocks moved by vector registers; the ragged edges pixel by pixel.
void transpose(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width, int height) {
    constexpr int tile = 32;
    auto pixel = [&](int x, int y) {
        std::memcpy(dst + static_cast<size_t>(x) * dstStride + static_cast<size_t>(y) * 4,
                    src + static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * 4, 4);
    };
    for (int y0 = 0; y0 < height; y0 += tile) {
        const int y1 = std::min(y0 + tile, height);
        for (int x0 = 0; x0 < width; x0 += tile) {
            const int x1 = std::min(x0 + tile, width);
#if defined(__SSE2__)
            const int yb = y0 + (y1 - y0) / 4 * 4, xb = x0 + (x1 - x0) / 4 * 4;
            for (int y = y0; y < yb; y += 4)
                for (int x = x0; x < xb; x += 4)
                    transpose4x4(src + static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * 4, srcStride,
                                 dst + static_cast<size_t>(x) * dstStride + static_cast<size_t>(y) * 4, dstStride);
            for (int y = y0; y < y1; ++y)
                for (int x = (y < yb ? xb : x0); x < x1; ++x) pixel(x, y);
#else
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) pixel(x, y);
#endif
        }
    }
}

// Scratch memory kept per thread: a screen-sized blur every frame should not map and
// fault in fresh pages each time.
struct Scratch {
    std::vector<uint8_t> ring[2]; // rows between the first and second, second and third pass
    std::vector<uint8_t> block;   // a band of image rows transposed, kStrip bytes a row
    std::vector<uint8_t> edge;    // the last strip when the row is not a multiple of kStrip
};

// The three passes down every column of a rowBytes-wide image, strip by strip, in place.
void blurColumns(Scratch& s, uint8_t* img, size_t stride, int rowBytes, int rows, const BoxPass pass[3]) {
    const bool narrow = pass[0].narrow && pass[1].narrow && pass[2].narrow;
    const BlurStripKernel kernel = narrow ? blurNarrowKernel() : blurStripPortable;
    s.ring[0].resize(static_cast<size_t>(blurRingRows(pass[1].r)) * kStrip);
    s.ring[1].resize(static_cast<size_t>(blurRingRows(pass[2].r)) * kStrip);
    auto run = [&](uint8_t* p, size_t st) { kernel(p, st, rows, pass, s.ring[0].data(), s.ring[1].data()); };
    int x = 0;
    for (; x + kStrip <= rowBytes; x += kStrip) run(img + x, stride);
    if (x == rowBytes) return;
    // The ragged right edge through a strip of its own, padded with zeros.
    const size_t n = static_cast<size_t>(rowBytes - x);
    s.edge.assign(static_cast<size_t>(rows) * kStrip, 0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(s.edge.data() + static_cast<size_t>(y) * kStrip, img + static_cast<size_t>(y) * stride + x, n);
    run(s.edge.data(), kStrip);
    for (int y = 0; y < rows; ++y)
        std::memcpy(img + static_cast<size_t>(y) * stride + x, s.edge.data() + static_cast<size_t>(y) * kStrip, n);
}

// The three passes along every row: bands of kStrip / 4 rows are transposed into a block
// whose rows are the band's columns, blurred down as one strip, and transposed back.
void blurRows(Scratch& s, uint8_t* pixels, size_t stride, int width, int height, const BoxPass pass[3]) {
    constexpr int band = kStrip / 4;
    s.block.resize(static_cast<size_t>(width) * kStrip);
    for (int y0 = 0; y0 < height; y0 += band) {
        const int rows = std::min(band, height - y0);
        uint8_t* first = pixels + static_cast<size_t>(y0) * stride;
        transpose(first, stride, s.block.data(), kStrip, width, rows);
        blurColumns(s, s.block.data(), kStrip, kStrip, width, pass);
        transpose(s.block.data(), kStrip, first, stride, rows, width);
    }
}

} // namespace

void blurBoxes(int radiusPixels, int half[3]) {
    const double sigma = radiusPixels / 2.0;
    double wIdeal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    if (wl < 1) wl = 1;
    int wu = wl + 2;
    double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) half[i] = ((i < m ? wl : wu) - 1) / 2;
}

BoxPass blurBoxPass(int r) {
    BoxPass p;
    p.r = r;
    const uint32_t window = 2 * static_cast<uint32_t>(r) + 1;
    p.narrow = window < 128;
    p.bias = window / 2;
    p.mul = p.narrow ? (65536 + window - 1) / window : static_cast<uint32_t>(((1ull << 24) + window / 2) / window);
    return p;
}

void blurStripPortable(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    portable(img, stride, rows, pass, ring0, ring1);
}

#if defined(PARLUME_BLUR_X86_KERNELS)
void blurStripSSE2(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    blurStripPasses<SSE2>(img, stride, rows, pass, ring0, ring1);
}
#endif

BlurStripKernel blurNarrowKernel() {
#if defined(PARLUME_BLUR_X86_KERNELS)
    static const BlurStripKernel best = __builtin_cpu_supports("avx512bw") ? blurStripAVX512
                                        : __builtin_cpu_supports("avx2")   ? blurStripAVX2
                                                                           : blurStripSSE2;
    return best;
#else
    return blurStripPortable;
#endif
}

void boxBlurRGBA(uint8_t* pixels, int width, int height, int stride, int radiusPixels) {
    if (!pixels || width <= 0 || height <= 0 || radiusPixels <= 0 || stride < width * 4) return;
    int half[3];
    blurBoxes(radiusPixels, half);
    if (half[0] == 0 && half[1] == 0 && half[2] == 0) return; // three identities
    const BoxPass pass[3] = {blurBoxPass(half[0]), blurBoxPass(half[1]), blurBoxPass(half[2])};

    thread_local Scratch scratch;
    // Down the columns first, then along the rows: each pass rounds, so the order counts.
    blurColumns(scratch, pixels, static_cast<size_t>(stride), width * 4, height, pass);
    blurRows(scratch, pixels, static_cast<size_t>(stride), width, height, pass);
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
