#include "platform/graphics/Blur.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// around it, the first and last rows repeated beyond the edges. It works along whole
// rows, so the inner loop runs over contiguous bytes. A pass reads its input rows
// through a function and writes each output row where another says, so that three
// passes can run as one stream: each row of the first is consumed by the second as
// soon as the rows its window needs exist, and the image is read and written once.
struct BoxPass {
    int r = 0;                     // half-width of the box
    int next = 0;                  // the next output row
    std::vector<uint32_t> sums32;  // window sums, wide windows (and r = 0)
    std::vector<uint16_t> sums16;  // window sums, windows below 128 rows
    bool narrow() const { return r > 0 && 2 * r + 1 < 128; }
};

// Starts a pass over rows of rowBytes: its sums over rows -r .. r of the input.
template <class In>
void beginPass(BoxPass& p, int r, int rowBytes, int rows, In in) {
    p.r = r;
    p.next = 0;
    p.sums32.assign(static_cast<size_t>(rowBytes), 0);
    const uint8_t* first = in(0);
    for (int i = 0; i < rowBytes; ++i) p.sums32[i] = first[i] * static_cast<uint32_t>(r + 1);
    for (int k = 1; k <= r; ++k) {
        const uint8_t* s = in(std::min(k, rows - 1));
        for (int i = 0; i < rowBytes; ++i) p.sums32[i] += s[i];
    }
    if (p.narrow()) {
        p.sums16.resize(static_cast<size_t>(rowBytes));
        for (int i = 0; i < rowBytes; ++i) p.sums16[i] = static_cast<uint16_t>(p.sums32[i]);
    }
}

// Writes the pass's next output row and moves its window down; the input must hold
// rows up to min(next + r + 1, rows - 1).
template <class In>
void stepPass(BoxPass& p, uint8_t* out, int rowBytes, int rows, In in) {
    const int y = p.next++;
    const uint8_t* add = in(std::min(y + p.r + 1, rows - 1));
    const uint8_t* sub = in(std::max(y - p.r, 0));
    const uint32_t window = 2 * p.r + 1;
    if (p.narrow()) {
        const uint16_t mul = static_cast<uint16_t>((65536 + window - 1) / window);
        slide16(out, add, sub, p.sums16.data(), rowBytes, static_cast<uint16_t>(window / 2), mul);
    } else {
        const uint32_t mul = static_cast<uint32_t>(((1ull << 24) + window / 2) / window);
        slide32(out, add, sub, p.sums32.data(), rowBytes, mul);
    }
}

// The input rows a pass needs before it can write its next row.
int neededRow(const BoxPass& p, int rows) { return std::min(p.next + p.r + 1, rows - 1); }

#if defined(__SSE2__)
// Transposes a 4 × 4 block of 4-byte pixels: four 16-byte loads, the two rounds of
// unpacking that turn rows into columns, four 16-byte stores.
inline void transpose4x4(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + srcStride));
    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * srcStride));
    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * srcStride));
    __m128i t0 = _mm_unpacklo_epi32(r0, r1);  // a0 b0 a1 b1
    __m128i t1 = _mm_unpacklo_epi32(r2, r3);  // c0 d0 c1 d1
    __m128i t2 = _mm_unpackhi_epi32(r0, r1);  // a2 b2 a3 b3
    __m128i t3 = _mm_unpackhi_epi32(r2, r3);  // c2 d2 c3 d3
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
        std::memcpy(dst + static_cast<size_t>(x) * dstStride + static_cast<size_t>(y) * 4, src + static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * 4, 4);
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

// Three box passes down the columns, streamed through two rings of rows: each ring holds
// the 2r + 2 rows the next pass's window spans, so the passes between stay in cache.
// The input rows lie at src; each output row goes to sink.row(y), and sink.done(y)
// follows once it is written.
struct ThreePasses {
    BoxPass pass[3];
    std::vector<uint8_t> ring[2];   // rows of the first and second pass's output
    int ringRows[2] = {0, 0};       // rows each ring holds
    std::vector<uint8_t> out;       // the transposing sink's four rows
};

template <class Sink>
void threeBoxPasses(ThreePasses& t, const uint8_t* src, size_t srcStride, Sink& sink, int rowBytes, int rows, const int half[3]) {
    for (int k = 0; k < 2; ++k) {
        t.ringRows[k] = std::min(2 * half[k + 1] + 2, rows);
        size_t bytes = static_cast<size_t>(t.ringRows[k]) * static_cast<size_t>(rowBytes);
        if (t.ring[k].size() < bytes) t.ring[k].resize(bytes);
    }
    auto ringRow = [&](int k, int y) {
        return t.ring[k].data() + static_cast<size_t>(y % t.ringRows[k]) * static_cast<size_t>(rowBytes);
    };
    auto input = [&](int y) -> const uint8_t* { return src + static_cast<size_t>(y) * srcStride; };
    auto first = [&](int y) -> const uint8_t* { return ringRow(0, y); };
    auto second = [&](int y) -> const uint8_t* { return ringRow(1, y); };
    bool begun[3] = {true, false, false};
    for (BoxPass& p : t.pass) p.next = 0;
    // Starts pass k once the rows before it hold its first window; made is the last row pass k-1 wrote.
    auto ready = [&](int k, int made, auto in) {
        if (!begun[k] && made >= std::min(half[k], rows - 1)) {
            beginPass(t.pass[k], half[k], rowBytes, rows, in);
            begun[k] = true;
        }
        return begun[k] && t.pass[k].next < rows && neededRow(t.pass[k], rows) <= made;
    };
    // One row at a time, each pass as soon as it can: near the end, where the last row
    // stands for those beyond, a pass could otherwise run ahead of what its ring keeps.
    beginPass(t.pass[0], half[0], rowBytes, rows, input);
    for (int y = 0; y < rows; ++y) {
        stepPass(t.pass[0], ringRow(0, y), rowBytes, rows, input);
        while (ready(1, y, first)) {
            stepPass(t.pass[1], ringRow(1, t.pass[1].next), rowBytes, rows, first);
            while (ready(2, t.pass[1].next - 1, second)) {
                const int out = t.pass[2].next;
                stepPass(t.pass[2], sink.row(out), rowBytes, rows, second);
                sink.done(out);
            }
        }
    }
}

// Takes the passes' output rows as columns of an image: four rows are gathered, then
// put in place as four columns by 4 × 4 blocks, so no transposed copy is made whole.
struct TransposingSink {
    uint8_t* image;        // the image receiving the columns
    size_t stride;         // its bytes per row
    int columns;           // rows that come in, columns of the image
    int length;            // pixels in each, rows of the image
    uint8_t* ring;         // four rows of length * 4 bytes
    uint8_t* row(int y) const { return ring + static_cast<size_t>(y % 4) * static_cast<size_t>(length) * 4; }
    void done(int y) const {
        if (y % 4 != 3 && y != columns - 1) return;
        const int x0 = y / 4 * 4;
        transpose(ring, static_cast<size_t>(length) * 4, image + static_cast<size_t>(x0) * 4, stride, length, y - x0 + 1);
    }
};

// Scratch memory kept per thread: a screen-sized blur every frame should not map and
// fault in fresh pages each time.
struct Scratch {
    std::vector<uint8_t> a;   // the image transposed, after the vertical passes
    ThreePasses passes;
};

} // namespace

void boxBlurRGBA(uint8_t* pixels, int width, int height, int stride, int radiusPixels) {
    if (!pixels || width <= 0 || height <= 0 || radiusPixels <= 0 || stride < width * 4) return;
    int half[3];
    boxesForGauss(radiusPixels / 2.0, half);

    thread_local Scratch scratch;
    size_t bytes = static_cast<size_t>(width) * height * 4;
    if (scratch.a.size() < bytes) scratch.a.resize(bytes);
    ThreePasses& t = scratch.passes;
    if (t.out.size() < static_cast<size_t>(std::max(width, height)) * 16) t.out.resize(static_cast<size_t>(std::max(width, height)) * 16);
    const size_t colA = static_cast<size_t>(height) * 4;  // rows of the transposed image

    // Vertical, each finished row put into a as a column: a holds the image transposed.
    // Horizontal, as vertical passes over a, each finished row put back as a column.
    TransposingSink intoA{scratch.a.data(), colA, height, width, t.out.data()};
    threeBoxPasses(t, pixels, static_cast<size_t>(stride), intoA, width * 4, height, half);
    TransposingSink intoPixels{pixels, static_cast<size_t>(stride), width, height, t.out.data()};
    threeBoxPasses(t, scratch.a.data(), colA, intoPixels, height * 4, width, half);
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
