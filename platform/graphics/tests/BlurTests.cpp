#include "platform/graphics/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Blur, ConstantFieldStaysExactlyConstant) {
    struct Case { int w, h, radius; };
    const Case cases[] = {{1, 1, 5}, {7, 3, 1}, {64, 48, 20}, {5, 90, 60}, {33, 17, 300}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * 4);
        for (size_t i = 0; i < px.size(); i += 4) { px[i] = 10; px[i + 1] = 128; px[i + 2] = 255; px[i + 3] = 255; }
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
    EXPECT_NEAR(val(w / 2, 0) + val(w / 2 - 1, 0), 255, 3);   // symmetric about the edge
    // No jump anywhere: the steepest step of the ramp stays small.
    int steepest = 0;
    for (int x = 1; x < w; ++x) steepest = std::max(steepest, val(x, 0) - val(x - 1, 0));
    EXPECT_LE(steepest, 255 / 20);
    // The ramp's differences are the kernel: its variance matches sigma = radius / 2.
    double mean = 0, var = 0, total = 0;
    for (int x = 1; x < w; ++x) { double d = val(x, 0) - val(x - 1, 0); total += d; mean += d * (x - 0.5); }
    mean /= total;
    for (int x = 1; x < w; ++x) { double d = val(x, 0) - val(x - 1, 0); var += d * (x - 0.5 - mean) * (x - 0.5 - mean); }
    var /= total;
    EXPECT_NEAR(std::sqrt(var), radius / 2.0, radius * 0.08);
}

TEST(Blur, TouchesOnlyItsRegionAndIgnoresNothingToDo) {
    // A 4×4 region inside a 6-pixel-wide buffer with 8 bytes of row padding.
    const int stride = 6 * 4 + 8, h = 4;
    std::vector<uint8_t> buf(stride * h, 0xAB);
    for (int y = 0; y < h; ++y) buf[y * stride] = y * 60;   // a varying first column
    std::vector<uint8_t> before = buf;
    boxBlurRGBA(buf.data() + 8, 4, h, stride, 3);   // pixels 2..5 are constant 0xAB
    EXPECT_EQ(buf, before);
    boxBlurRGBA(buf.data(), 1, h, stride, 4);
    for (int y = 0; y < h; ++y)
        for (int i = 4; i < stride; ++i) ASSERT_EQ(buf[y * stride + i], before[y * stride + i]);
    EXPECT_GT(buf[0], 0);
    EXPECT_LT(buf[3 * stride], 180);
    std::vector<uint8_t> same = buf;
    boxBlurRGBA(buf.data(), 6, h, stride, 0);
    boxBlurRGBA(nullptr, 6, h, stride, 5);
    boxBlurRGBA(buf.data(), 6, h, 4, 5);   // stride too small: refused
    EXPECT_EQ(buf, same);
}
