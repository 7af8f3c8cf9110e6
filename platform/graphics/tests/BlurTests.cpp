#include "platform/graphics/Blur.h"
#include "platform/graphics/BlurStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

TEST(Blur, ConstantFieldStaysExactlyConstant) {
    struct Case {
        int w, h, radius;
    };
    const Case cases[] = {{1, 1, 5}, {7, 3, 1}, {64, 48, 20}, {5, 90, 60}, {33, 17, 300}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = 10;
            px[i + 1] = 128;
            px[i + 2] = 255;
            px[i + 3] = 255;
        }
        std::vector<uint8_t> before = px;
        boxBlurRGBA(px.data(), c.w, c.h, c.w * 4, c.radius);
        EXPECT_EQ(px, before) << c.w << "x" << c.h << " r" << c.radius;
    }
}

// A vertical step edge blurred: every row the same, monotonic across the edge, untouched
// far away, and spread like a Gaussian of standard deviation radius/2.
TEST(Blur, StepEdgeBecomesSmoothGaussianRamp) {
    const int w = 200, h = 40, radius = 20;
    std::vector<uint8_t> px(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = x < w / 2 ? 0 : 255;
            uint8_t* p = &px[(y * w + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    boxBlurRGBA(px.data(), w, h, w * 4, radius);
    auto val = [&](int x, int y, int ch = 0) { return int(px[(y * w + x) * 4 + ch]); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(val(x, y), val(x, 0));
            ASSERT_EQ(val(x, y, 3), 255);
        }
    for (int x = 1; x < w; ++x) ASSERT_GE(val(x, 0), val(x - 1, 0)) << x;
    EXPECT_EQ(val(0, 0), 0);
    EXPECT_EQ(val(w - 1, 0), 255);
    EXPECT_NEAR(val(w / 2, 0) + val(w / 2 - 1, 0), 255, 3); // symmetric about the edge
    // No jump anywhere: the steepest step of the ramp stays small.
    int steepest = 0;
    for (int x = 1; x < w; ++x) steepest = std::max(steepest, val(x, 0) - val(x - 1, 0));
    EXPECT_LE(steepest, 255 / 20);
    // The ramp's differences are the kernel: its variance matches sigma = radius / 2.
    double mean = 0, var = 0, total = 0;
    for (int x = 1; x < w; ++x) {
        double d = val(x, 0) - val(x - 1, 0);
        total += d;
        mean += d * (x - 0.5);
    }
    mean /= total;
    for (int x = 1; x < w; ++x) {
        double d = val(x, 0) - val(x - 1, 0);
        var += d * (x - 0.5 - mean) * (x - 0.5 - mean);
    }
    var /= total;
    EXPECT_NEAR(std::sqrt(var), radius / 2.0, radius * 0.08);
}

TEST(Blur, TouchesOnlyItsRegionAndIgnoresNothingToDo) {
    // A 4×4 region inside a 6-pixel-wide buffer with 8 bytes of row padding.
    const int stride = 6 * 4 + 8, h = 4;
    std::vector<uint8_t> buf(stride * h, 0xAB);
    for (int y = 0; y < h; ++y) buf[y * stride] = y * 60; // a varying first column
    std::vector<uint8_t> before = buf;
    boxBlurRGBA(buf.data() + 8, 4, h, stride, 3); // pixels 2..5 are constant 0xAB
    EXPECT_EQ(buf, before);
    boxBlurRGBA(buf.data(), 1, h, stride, 4);
    for (int y = 0; y < h; ++y)
        for (int i = 4; i < stride; ++i) ASSERT_EQ(buf[y * stride + i], before[y * stride + i]);
    EXPECT_GT(buf[0], 0);
    EXPECT_LT(buf[3 * stride], 180);
    std::vector<uint8_t> same = buf;
    boxBlurRGBA(buf.data(), 6, h, stride, 0);
    boxBlurRGBA(nullptr, 6, h, stride, 5);
    boxBlurRGBA(buf.data(), 6, h, 4, 5); // stride too small: refused
    EXPECT_EQ(buf, same);
}

namespace {

// The blur as its definition reads, one value at a time: each pass makes every value the
// rounded mean of the 2r + 1 around it, the ends repeated, from the previous pass's bytes.
uint8_t roundedMean(uint32_t sum, uint32_t window) {
    if (window < 128) return static_cast<uint8_t>(((sum + window / 2) * ((65536 + window - 1) / window)) >> 16);
    const uint32_t mul = static_cast<uint32_t>(((1ull << 24) + window / 2) / window);
    return static_cast<uint8_t>((sum * mul + (1u << 23)) >> 24);
}

void referencePasses(std::vector<uint8_t>& line, const int half[3]) {
    const int n = static_cast<int>(line.size());
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> in = line;
        for (int i = 0; i < n; ++i) {
            uint32_t sum = 0;
            for (int j = -half[k]; j <= half[k]; ++j) sum += in[std::clamp(i + j, 0, n - 1)];
            line[i] = roundedMean(sum, 2 * half[k] + 1);
        }
    }
}

// Every byte column of a block, down its rows.
void referenceColumns(uint8_t* p, size_t stride, int bytes, int rows, const int half[3]) {
    std::vector<uint8_t> line(rows);
    for (int x = 0; x < bytes; ++x) {
        for (int y = 0; y < rows; ++y) line[y] = p[y * stride + x];
        referencePasses(line, half);
        for (int y = 0; y < rows; ++y) p[y * stride + x] = line[y];
    }
}

// Down the columns, then along the rows channel by channel.
void referenceBlur(uint8_t* p, int w, int h, int stride, int radius) {
    int half[3];
    blurBoxes(radius, half);
    referenceColumns(p, stride, w * 4, h, half);
    std::vector<uint8_t> line(w);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < 4; ++c) {
            uint8_t* row = p + static_cast<size_t>(y) * stride + c;
            for (int x = 0; x < w; ++x) line[x] = row[x * 4];
            referencePasses(line, half);
            for (int x = 0; x < w; ++x) row[x * 4] = line[x];
        }
}

// Noise, or the hardest case for the sums: rows and columns alternating 0 and 255.
std::vector<uint8_t> testPixels(size_t bytes, size_t stride, bool stripes, std::mt19937& rng) {
    std::vector<uint8_t> px(bytes);
    for (size_t i = 0; i < bytes; ++i)
        px[i] = stripes ? (((i / stride) + (i % stride) / 4) % 2 ? 255 : 0) : static_cast<uint8_t>(rng());
    return px;
}

} // namespace

// Sizes that are not multiples of the 16-pixel strips or bands, strips narrower than one,
// radii that make identity passes (1, 2), narrow windows, windows either side of the
// 16-bit sums' limit (128) and wide ones; rows padded, the padding left alone.
TEST(Blur, MatchesTheStraightforwardPasses) {
    struct Case {
        int w, h, radius, pad;
    };
    const Case cases[] = {{1, 1, 5, 0},     {3, 5, 2, 4},     {15, 17, 3, 0},   {17, 15, 20, 8}, {16, 16, 1, 0},
                          {16, 32, 4, 0},   {33, 7, 60, 4},   {65, 33, 7, 0},   {7, 70, 13, 12}, {130, 3, 40, 0},
                          {40, 41, 127, 0}, {40, 41, 128, 4}, {41, 40, 129, 0}, {20, 9, 300, 4}};
    std::mt19937 rng(7);
    for (const Case& c : cases)
        for (bool stripes : {false, true}) {
            const int stride = c.w * 4 + c.pad;
            std::vector<uint8_t> px = testPixels(static_cast<size_t>(stride) * c.h, stride, stripes, rng);
            std::vector<uint8_t> want = px;
            referenceBlur(want.data(), c.w, c.h, stride, c.radius);
            boxBlurRGBA(px.data(), c.w, c.h, stride, c.radius);
            EXPECT_EQ(px, want) << c.w << "x" << c.h << " r" << c.radius << (stripes ? " stripes" : " noise");
        }
}

// Each kernel this processor runs against the definition on one strip, in a wider image
// whose other bytes it must not touch: few rows and many, every narrow window size class.
TEST(Blur, EveryKernelMatchesTheStraightforwardPasses) {
    std::vector<std::pair<const char*, BlurStripKernel>> kernels = {{"portable", blurStripPortable}};
#if defined(PARLUME_BLUR_X86_KERNELS)
    kernels.emplace_back("SSE2", blurStripSSE2);
    if (__builtin_cpu_supports("avx2")) kernels.emplace_back("AVX2", blurStripAVX2);
    if (__builtin_cpu_supports("avx512bw")) kernels.emplace_back("AVX-512", blurStripAVX512);
#endif
    const size_t stride = kBlurStrip + 24;
    std::mt19937 rng(11);
    for (int rows : {1, 2, 3, 17, 64, 257})
        for (int radius : {2, 3, 6, 20, 61, 127})
            for (bool stripes : {false, true}) {
                int half[3];
                blurBoxes(radius, half);
                const BoxPass pass[3] = {blurBoxPass(half[0]), blurBoxPass(half[1]), blurBoxPass(half[2])};
                std::vector<uint8_t> px = testPixels(stride * rows, stride, stripes, rng);
                std::vector<uint8_t> want = px;
                referenceColumns(want.data() + 8, stride, kBlurStrip, rows, half);
                for (const auto& [name, kernel] : kernels) {
                    std::vector<uint8_t> got = px;
                    std::vector<uint8_t> ring0(static_cast<size_t>(blurRingRows(half[1])) * kBlurStrip);
                    std::vector<uint8_t> ring1(static_cast<size_t>(blurRingRows(half[2])) * kBlurStrip);
                    kernel(got.data() + 8, stride, rows, pass, ring0.data(), ring1.data());
                    ASSERT_EQ(got, want) << name << " rows " << rows << " r" << radius << (stripes ? " stripes" : " noise");
                }
            }
}
