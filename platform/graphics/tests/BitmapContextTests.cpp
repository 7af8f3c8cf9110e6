#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/BitmapDrawing.h"
#include "platform/graphics/UIImage.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using objc::Strong;

namespace {

constexpr uint32_t kRGBA = kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault;

// The colour must already be premultiplied, with no channel above alpha, since the bytes go in
// unchanged. One copy per pixel gives exactly the w*h*4 bytes that imageWithPixels insists on.
Strong<UIImage> solid(int w, int h, std::array<uint8_t, 4> premultiplied, double scale = 1) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), premultiplied.begin(), premultiplied.end());
    return UIImage::imageWithPixels(w, h, scale, px);
}

// Steps by the buffer's own row length, so padded rows work too. Widening the bytes to int makes a
// failed comparison print numbers instead of characters.
std::array<int, 4> at(const std::vector<uint8_t>& buf, size_t bytesPerRow, int x, int y) {
    const uint8_t* p = buf.data() + y * bytesPerRow + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Random premultiplied pixels (no channel above alpha), with runs of fully opaque and fully
// transparent ones so every compositing case turns up.
std::vector<uint8_t> randomPremultiplied(size_t pixels, std::mt19937& rng) {
    std::vector<uint8_t> px(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        // About a quarter of the pixels come out opaque, a quarter transparent, and the rest get a
        // random alpha.
        uint32_t kind = rng() % 4;
        uint8_t a = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<uint8_t>(rng());
        // The modulus a + 1 keeps the channel within 0..a: alpha 0 forces 0, and alpha 255 allows
        // the full byte. The unsigned 1 makes the sum 256 there, so it cannot wrap to zero.
        for (int c = 0; c < 3; ++c) px[i * 4 + c] = static_cast<uint8_t>(rng() % (a + 1u));
        px[i * 4 + 3] = a;
    }
    return px;
}

} // namespace

// A straight half-transparent red pixel ends up premultiplied, red first.
TEST(BitmapContext, HalfTransparentRedIsPremultipliedRGBA) {
    Strong<UIImage> im = UIImage::imageWithBytes(testimg::rgbaPNG(1, 1, {255, 0, 0, 128}));
    ASSERT_TRUE(im);
    // Starts transparent, so drawing over it leaves the source colour as it is: 255 * 128 / 255
    // gives red 128 beside alpha 128. The single source pixel is stretched over all sixteen.
    std::vector<uint8_t> buf(4 * 4 * 4, 0);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(buf.data(), 4, 4, 8, 16, rgb, kRGBA);
    ASSERT_NE(c, nullptr);
    CGContextDrawImage(c, CGRectMake(0, 0, 4, 4), im);
    CGContextRelease(c);
    CGColorSpaceRelease(rgb);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(buf, 16, x, y), (std::array<int, 4>{128, 0, 0, 128}));
}

TEST(BitmapContext, RefusesWhatItCannotHold) {
    uint8_t buf[64];
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    struct Case {
        const char* name;
        size_t w, h, bits, bpr;
        CGColorSpaceRef space;
        uint32_t info;
    };
    const Case refused[] = {
        {"16 bits", 2, 2, 16, 16, rgb, kRGBA},
        {"short rows", 2, 2, 8, 7, rgb, kRGBA},
        {"no space", 2, 2, 8, 8, nullptr, kRGBA},
        {"grey space", 2, 2, 8, 8, CGColorSpaceCreateDeviceGray(), kRGBA},
        {"zero width", 0, 2, 8, 8, rgb, kRGBA},
        {"zero height", 2, 0, 8, 8, rgb, kRGBA},
        {"alpha first", 2, 2, 8, 8, rgb, kCGImageAlphaPremultipliedFirst},
        {"straight alpha", 2, 2, 8, 8, rgb, kCGImageAlphaLast},
        {"little endian", 2, 2, 8, 8, rgb, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little},
        {"overflowing rows", SIZE_MAX / 2, 2, 8, SIZE_MAX / 2, rgb, kRGBA},
    };
    for (const Case& k : refused)
        EXPECT_EQ(CGBitmapContextCreate(buf, k.w, k.h, k.bits, k.bpr, k.space, k.info), nullptr) << k.name;
    CGContextRef big = CGBitmapContextCreate(buf, 2, 2, 8, 16, rgb, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
    EXPECT_NE(big, nullptr);
    CGContextRelease(big);
    // Without memory the context makes its own, zeroed.
    CGContextRef own = CGBitmapContextCreate(nullptr, 3, 2, 8, 0, rgb, kRGBA);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(own), 12u);
    EXPECT_EQ(static_cast<uint8_t*>(CGBitmapContextGetData(own))[23], 0);
    CGContextRelease(own);
    // Null-tolerant entry points.
    CGContextDrawImage(nullptr, CGRectMake(0, 0, 1, 1), nullptr);
    CGContextRelease(nullptr);
    EXPECT_FALSE(CGBitmapContextCreateImage(nullptr));
}

// The dominant-colour rule sums these bytes: transparent pixels count as black and the
// top row of the image lands in the first row of the buffer.
TEST(BitmapContext, DrawsUprightWithTransparentPartsAsZero) {
    std::vector<uint8_t> px(10 * 10 * 4, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) {
            px[(y * 10 + x) * 4] = 255;
            px[(y * 10 + x) * 4 + 3] = 255;
        }
    for (int x = 0; x < 10; ++x) px[x * 4 + 2] = px[x * 4 + 3] = 255; // top row: blue
    Strong<UIImage> im = UIImage::imageWithPixels(10, 10, 1, px);
    std::vector<uint8_t> buf(10 * 10 * 4, 0);
    CGContextRef c = CGBitmapContextCreate(buf.data(), 10, 10, 8, 40, CGColorSpaceCreateDeviceRGB(), kRGBA);
    CGContextDrawImage(c, CGRectMake(0, 0, 10, 10), im);
    CGContextRelease(c);
    EXPECT_EQ(buf, px);
}

TEST(BitmapContext, ScalingAveragesAndKeepsSolidColorsExact) {
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // An icon twice the bitmap's size: every output pixel is the mean of a 2×2 block.
    std::vector<uint8_t> checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool white = (x + y) % 2 == 0;
            checker.insert(checker.end(), {uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0), 255});
        }
    std::vector<uint8_t> buf(2 * 2 * 4, 0);
    CGContextRef c = CGBitmapContextCreate(buf.data(), 2, 2, 8, 8, rgb, kRGBA);
    CGContextDrawImage(c, CGRectMake(0, 0, 2, 2), UIImage::imageWithPixels(4, 4, 1, checker));
    CGContextRelease(c);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(buf, 8, i % 2, i / 2), (std::array<int, 4>{128, 128, 128, 255}));

    // Non-integer shrink, enlargement and a @2x image drawn at its logical size: a solid
    // colour stays exactly that colour everywhere.
    struct Case {
        int iw, ih;
        double scale;
        int bw, bh;
        CGRect rect;
    };
    const Case cases[] = {
        {120, 120, 1, 60, 60, CGRectMake(0, 0, 60, 60)},
        {7, 5, 1, 3, 2, CGRectMake(0, 0, 3, 2)},
        {3, 2, 1, 17, 11, CGRectMake(0, 0, 17, 11)},
        {59, 59, 2, 29, 29, CGRectMake(0, 0, 29.5, 29.5)},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> out(k.bw * k.bh * 4, 0);
        CGContextRef cc = CGBitmapContextCreate(out.data(), k.bw, k.bh, 8, k.bw * 4, rgb, kRGBA);
        CGContextDrawImage(cc, k.rect, solid(k.iw, k.ih, {30, 160, 220, 255}, k.scale));
        CGContextRelease(cc);
        for (int y = 0; y < k.bh; ++y)
            for (int x = 0; x < k.bw; ++x)
                ASSERT_EQ(at(out, k.bw * 4, x, y), (std::array<int, 4>{30, 160, 220, 255}))
                    << k.iw << "→" << k.bw << " at " << x << "," << y;
    }

    // Enlarging interpolates: a black-to-white pair grows into a rising ramp.
    std::vector<uint8_t> ramp(8 * 4, 0);
    CGContextRef r = CGBitmapContextCreate(ramp.data(), 8, 1, 8, 32, rgb, kRGBA);
    CGContextDrawImage(r, CGRectMake(0, 0, 8, 1), UIImage::imageWithPixels(2, 1, 1, {0, 0, 0, 255, 255, 255, 255, 255}));
    CGContextRelease(r);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[28], 255);
    for (int x = 1; x < 8; ++x) EXPECT_LE(ramp[(x - 1) * 4], ramp[x * 4]);
    EXPECT_GT(ramp[4 * 4], ramp[3 * 4]);
}

TEST(BitmapContext, ComposesOverAndStaysInsideRectAndRows) {
    // Rows padded to 16 bytes; the padding and the pixels outside the rect keep their bytes.
    std::vector<uint8_t> buf(3 * 16, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = &buf[y * 16 + x * 4];
            p[0] = 0;
            p[1] = 0;
            p[2] = 200;
            p[3] = 255;
        }
    CGContextRef c = CGBitmapContextCreate(buf.data(), 3, 3, 8, 16, CGColorSpaceCreateDeviceRGB(), kRGBA);
    // Half-transparent red (premultiplied 128) over opaque blue in the middle pixel only.
    CGContextDrawImage(c, CGRectMake(1, 1, 1, 1), solid(1, 1, {128, 0, 0, 128}));
    Strong<UIImage> copy = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    EXPECT_EQ(at(buf, 16, 1, 1), (std::array<int, 4>{128, 0, 100, 255}));
    EXPECT_EQ(at(buf, 16, 0, 1), (std::array<int, 4>{0, 0, 200, 255}));
    EXPECT_EQ(at(buf, 16, 2, 2), (std::array<int, 4>{0, 0, 200, 255}));
    for (int y = 0; y < 3; ++y)
        for (int i = 12; i < 16; ++i) EXPECT_EQ(buf[y * 16 + i], 0xEE);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pixelWidth(), 3);
    EXPECT_EQ(copy->data()[(1 * 3 + 1) * 4], 128);
    // A rect partly outside the bitmap is clipped, not wrapped.
    std::vector<uint8_t> small(2 * 2 * 4, 0);
    CGContextRef s = CGBitmapContextCreate(small.data(), 2, 2, 8, 8, CGColorSpaceCreateDeviceRGB(), kRGBA);
    CGContextDrawImage(s, CGRectMake(-1, 1, 2, 5), solid(4, 4, {9, 9, 9, 255}));
    CGContextRelease(s);
    EXPECT_EQ(small, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 255, 0, 0, 0, 0}));
}

TEST(BitmapContext, ExactShrinksAreRecognised) {
    struct Case {
        CGRect rect;
        int w, h;
        int k;
    };
    const Case cases[] = {
        {CGRectMake(0, 0, 60, 60), 120, 120, 2},     {CGRectMake(0, 0, 60, 60), 180, 180, 3},
        {CGRectMake(-3, 5, 10, 7), 40, 28, 4},       {CGRectMake(0, 0, 60, 60), 60, 60, 0}, // same size
        {CGRectMake(0, 0, 60, 60), 300, 300, 0},                                            // 5× goes the filtered way
        {CGRectMake(0, 0, 60, 60), 120, 180, 0},                                            // different factors across and down
        {CGRectMake(0, 0, 60, 60), 121, 120, 0},     {CGRectMake(0.5, 0, 60, 60), 120, 120, 0}, // between pixels
        {CGRectMake(0, 0, 59.5, 59.5), 119, 119, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(graphics::exactShrinkFactor(k.rect, k.w, k.h), k.k) << k.w << "×" << k.h << " into " << k.rect.size.width;
}

// The block-mean path against the filtered one on random pixels, over random and zeroed
// destinations, odd widths, clipping and padded rows: the same bytes, thirds included.
TEST(BitmapContext, ExactShrinksMatchTheFilteredScaler) {
    struct Case {
        int k;
        int iw, ih;
        int bw, bh;
        CGRect rect;
        bool zeroed;
    };
    const Case cases[] = {
        {2, 120, 120, 60, 60, CGRectMake(0, 0, 60, 60), true},  {2, 120, 120, 60, 60, CGRectMake(0, 0, 60, 60), false},
        {2, 14, 10, 9, 6, CGRectMake(1, 0, 7, 5), false},       // odd width, offset
        {2, 40, 40, 12, 12, CGRectMake(-5, -3, 20, 20), false}, // clipped on every side
        {3, 180, 180, 60, 60, CGRectMake(0, 0, 60, 60), true},  {3, 180, 180, 60, 60, CGRectMake(0, 0, 60, 60), false},
        {3, 21, 15, 8, 8, CGRectMake(0, 2, 7, 5), false},       {3, 33, 33, 7, 9, CGRectMake(-2, -1, 11, 11), false},
        {4, 44, 20, 11, 5, CGRectMake(0, 0, 11, 5), false},
    };
    std::mt19937 rng(2024);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.iw << "×" << k.ih << " into " << k.bw << "×" << k.bh);
        ASSERT_EQ(graphics::exactShrinkFactor(k.rect, k.iw, k.ih), k.k);
        Strong<UIImage> im = UIImage::imageWithPixels(k.iw, k.ih, 1, randomPremultiplied(size_t(k.iw) * k.ih, rng));
        // Rows padded by three pixels; the padding must come back untouched.
        const size_t stride = size_t(k.bw + 3) * 4;
        std::vector<uint8_t> start =
            k.zeroed ? std::vector<uint8_t>(stride * k.bh, 0) : randomPremultiplied(stride * k.bh / 4, rng);
        std::vector<uint8_t> fast = start, general = start;
        CGContextRef f = CGBitmapContextCreate(fast.data(), k.bw, k.bh, 8, stride, rgb, kRGBA);
        CGContextRef g = CGBitmapContextCreate(general.data(), k.bw, k.bh, 8, stride, rgb, kRGBA);
        graphics::drawImage(f, k.rect, im, graphics::DrawScaler::Automatic);
        graphics::drawImage(g, k.rect, im, graphics::DrawScaler::General);
        CGContextRelease(f);
        CGContextRelease(g);
        ASSERT_NE(general, start);
        for (size_t i = 0; i < fast.size(); ++i) {
            const bool padding = i % stride >= size_t(k.bw) * 4;
            const int expected = padding ? start[i] : general[i];
            if (fast[i] != expected) {
                ADD_FAILURE() << "byte " << i % 4 << " of pixel " << (i % stride) / 4 << "," << i / stride << ": " << int(fast[i])
                              << " against " << expected << (padding ? " (row padding)" : "");
                break;
            }
        }
    }
    CGColorSpaceRelease(rgb);
}
