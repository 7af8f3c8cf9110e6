#pragma once
// The blur's inner loop, shared by the copies compiled for each instruction set
// (BlurStripAVX2.cpp, BlurStripAVX512.cpp, and SSE2 in Blur.cpp): three box passes down a
// strip 64 bytes wide, with 16-bit sums held in vector registers. The kernel lives in an
// unnamed namespace and calls nothing shared, so no inline function compiled for a wider
// instruction set can stand in for another file's copy.
#include <cstddef>
#include <cstdint>

// One box pass's constants: out = the rounded mean of the 2r + 1 rows around, the first
// and last rows repeated beyond the edges. Windows below 128 rows round as
// (sum + window/2) * ceil(2^16 / window) >> 16, which fits 16-bit sums and lanes and is
// exact for a window of equal values; wider ones as (sum * round(2^24 / window) + 2^23) >> 24,
// which stays below 2^32. A half-width of 0 is the identity.
struct BoxPass {
    int r = 0;          // half-width of the box
    bool narrow = true; // window below 128 rows: the 16-bit rounding
    uint32_t bias = 0;  // window / 2, added before the 16-bit scaling
    uint32_t mul = 0;   // the scale: ceil(2^16 / window) narrow, round(2^24 / window) wide
};

// Half-widths of the three boxes for a blur of this radius: boxes of odd widths w and
// w + 2 whose repeated application has the variance of a Gaussian of standard deviation
// radius / 2. Never decreasing, which the in-place kernels rely on.
void blurBoxes(int radiusPixels, int half[3]);

// The constants of a pass of half-width r.
BoxPass blurBoxPass(int r);

// Bytes across the strip the kernels work on: one cache line, sixteen pixels.
constexpr int kBlurStrip = 64;

// A kernel: the three passes down a strip of kBlurStrip bytes, in place. Rows at img,
// stride bytes apart; ring0 and ring1 hold blurRingRows(pass[1].r) and
// blurRingRows(pass[2].r) rows of kBlurStrip bytes.
using BlurStripKernel = void (*)(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1);

// Any windows on any processor, the sums in plain arrays.
void blurStripPortable(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1);

// Narrow windows only, the sums in vector registers; each only where the processor has
// the instructions, and only in x86-64 builds (PARLUME_BLUR_X86_KERNELS).
void blurStripSSE2(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1);
void blurStripAVX2(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1);
void blurStripAVX512(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1);

// The fastest kernel this processor runs for narrow windows.
BlurStripKernel blurNarrowKernel();

#if defined(__GNUC__)
#define BLUR_INLINE __attribute__((always_inline))
#else
#define BLUR_INLINE
#endif

namespace {

// Rows of the ring between two passes: a power of two (indexing by mask) holding the
// 2r + 2 rows the next pass's window spans while the row after it is written.
constexpr int blurRingRows(int r) {
    int n = 1;
    while (n < 2 * r + 2) n *= 2;
    return n;
}

// The three passes as one pipeline: at step t pass k writes row t - lag[k], as soon as
// the rows its window needs exist (a pass reads one row ahead, y + r + 1, when it moves
// its window). Their output goes through the two rings, so everything in flight stays in
// the first level cache. Writing the result over the input is safe: pass 3 writes row y
// after pass 1 has moved past y + r1, because the half-widths never decrease (r1 <= r2).
//
// Ops gives the vectors: V holds Ops::kLanes 16-bit sums; load2 widens 2 * kLanes bytes
// into two of them, in any order of lanes, and store2 narrows two back in the same order
// (saturating, which changes nothing: a mean never exceeds 255); add, sub, splat, mullo
// and mulhi (the high half of the 32-bit product) work lane by lane. A run covers
// kLoads * 2 * kLanes bytes of the strip.
template <class Ops>
BLUR_INLINE inline void blurStripPasses(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0,
                                        uint8_t* ring1) {
    using V = typename Ops::V;
    constexpr int C = Ops::kLoads;
    constexpr size_t S = kBlurStrip, run = 2 * Ops::kLanes * C;
    // Copied out, so that the stores through byte pointers cannot be taken to change them.
    const int r[3] = {pass[0].r, pass[1].r, pass[2].r};
    const bool copy[3] = {r[0] == 0, r[1] == 0, r[2] == 0};
    const V bias[3] = {Ops::splat(static_cast<uint16_t>(pass[0].bias)), Ops::splat(static_cast<uint16_t>(pass[1].bias)),
                       Ops::splat(static_cast<uint16_t>(pass[2].bias))};
    const V mul[3] = {Ops::splat(static_cast<uint16_t>(pass[0].mul)), Ops::splat(static_cast<uint16_t>(pass[1].mul)),
                      Ops::splat(static_cast<uint16_t>(pass[2].mul))};
    const int mask0 = blurRingRows(r[1]) - 1, mask1 = blurRingRows(r[2]) - 1;
    const int lag1 = r[1] + 1, lag2 = lag1 + r[2] + 1;
    const int last = rows - 1;
    V sum[3][2 * C] = {};                          // each set by its pass's begin before use
    uint8_t *base = img, *q0 = ring0, *q1 = ring1; // the run's first byte in each

    auto imgRow = [&](int y) BLUR_INLINE { return base + static_cast<size_t>(y) * stride; };
    auto row0 = [&](int y) BLUR_INLINE { return q0 + static_cast<size_t>(y & mask0) * S; };
    auto row1 = [&](int y) BLUR_INLINE { return q1 + static_cast<size_t>(y & mask1) * S; };
    auto input = [&](int k, int y) BLUR_INLINE -> const uint8_t* { return k == 0 ? imgRow(y) : k == 1 ? row0(y) : row1(y); };
    auto output = [&](int k, int y) BLUR_INLINE -> uint8_t* { return k == 0 ? row0(y) : k == 1 ? row1(y) : imgRow(y); };
    // The window over rows -r .. r of pass k's input.
    auto begin = [&](int k) BLUR_INLINE {
        const uint8_t* first = input(k, 0);
        const V times = Ops::splat(static_cast<uint16_t>(r[k] + 1));
        for (int c = 0; c < C; ++c) {
            V a, b;
            Ops::load2(first + c * 2 * Ops::kLanes, a, b);
            sum[k][2 * c] = Ops::mullo(a, times);
            sum[k][2 * c + 1] = Ops::mullo(b, times);
        }
        for (int j = 1; j <= r[k]; ++j) {
            const uint8_t* row = input(k, j < last ? j : last);
            for (int c = 0; c < C; ++c) {
                V a, b;
                Ops::load2(row + c * 2 * Ops::kLanes, a, b);
                sum[k][2 * c] = Ops::add(sum[k][2 * c], a);
                sum[k][2 * c + 1] = Ops::add(sum[k][2 * c + 1], b);
            }
        }
    };
    // Writes pass k's output row from its sums, then moves the window: add comes in, sub leaves.
    auto move = [&](int k, uint8_t* out, const uint8_t* add, const uint8_t* sub) BLUR_INLINE {
        for (int c = 0; c < C; ++c) {
            V& lo = sum[k][2 * c];
            V& hi = sum[k][2 * c + 1];
            if (copy[k]) Ops::store2(out + c * 2 * Ops::kLanes, lo, hi);
            else
                Ops::store2(out + c * 2 * Ops::kLanes, Ops::mulhi(Ops::add(lo, bias[k]), mul[k]),
                            Ops::mulhi(Ops::add(hi, bias[k]), mul[k]));
            V a, b, d, e;
            Ops::load2(add + c * 2 * Ops::kLanes, a, b);
            Ops::load2(sub + c * 2 * Ops::kLanes, d, e);
            lo = Ops::sub(Ops::add(lo, a), d);
            hi = Ops::sub(Ops::add(hi, b), e);
        }
    };
    // Pass k's row y, its window's rows clamped to the strip.
    auto step = [&](int k, int y) BLUR_INLINE {
        const int ya = y + r[k] + 1, ys = y - r[k];
        move(k, output(k, y), input(k, ya < last ? ya : last), input(k, ys > 0 ? ys : 0));
    };
    // Steps t0 .. t1 - 1 need no clamping and have all three passes running: pass 3's
    // window lies past the top (t - lag2 - r2 >= 0) and pass 1's above the bottom
    // (t + r0 + 1 <= last); the window of pass 2 lies between, as r1 <= r2.
    const int steps = rows + lag2;
    const int t0 = lag2 + r[2], t1 = rows - r[0] - 1;
    auto edge = [&](int t) BLUR_INLINE {
        if (t < rows) step(0, t);
        if (t == lag1 - 1) begin(1);
        if (t >= lag1 && t - lag1 < rows) step(1, t - lag1);
        if (t == lag2 - 1) begin(2);
        if (t >= lag2) step(2, t - lag2);
    };
    for (size_t part = 0; part < S; part += run) {
        base = img + part;
        q0 = ring0 + part;
        q1 = ring1 + part;
        begin(0);
        int t = 0;
        for (; t < steps && (t < t0 || t >= t1); ++t) edge(t);
        if (t < t1) {
            const uint8_t* add = imgRow(t + r[0] + 1);
            const uint8_t* sub = imgRow(t - r[0]);
            uint8_t* out = imgRow(t - lag2);
            for (; t < t1; ++t, add += stride, sub += stride, out += stride) {
                move(0, row0(t), add, sub);
                move(1, row1(t - lag1), row0(t), row0(t - 2 * r[1] - 1));
                move(2, out, row1(t - lag1), row1(t - lag1 - 2 * r[2] - 1));
            }
            for (; t < steps; ++t) edge(t);
        }
    }
}

} // namespace
