#include "store/ColorValues.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace store;

// A buffer that no allocator can serve must come back as null rather than abort
// the sanitizer build: the dominant colour turns that into black.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A minimal PNG writer (stored zlib blocks), for pictures in colour types the
// platform's encoder does not produce: grey (0), indexed (3), grey with alpha (4).
class PngWriter {
public:
    static std::vector<uint8_t> encode(uint32_t w, uint32_t h, uint8_t colorType, const std::vector<uint8_t>& samples,
                                       size_t bytesPerPixel, const std::vector<uint8_t>& palette = {},
                                       const std::vector<uint8_t>& transparency = {}) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<uint8_t> ihdr;
        put32(ihdr, w);
        put32(ihdr, h);
        ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
        chunk(png, "IHDR", ihdr);
        if (!palette.empty()) chunk(png, "PLTE", palette);
        if (!transparency.empty()) chunk(png, "tRNS", transparency);
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < h; ++y) {
            raw.push_back(0);
            auto row = samples.begin() + static_cast<ptrdiff_t>(y * w * bytesPerPixel);
            raw.insert(raw.end(), row, row + static_cast<ptrdiff_t>(w * bytesPerPixel));
        }
        chunk(png, "IDAT", zlibStored(raw));
        chunk(png, "IEND", {});
        return png;
    }

private:
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    }
    static uint32_t crc(const uint8_t* p, size_t n, uint32_t c = 0xffffffffu) {
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
        }
        return c;
    }
    static void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
        put32(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        put32(png, crc(body.data(), body.size()) ^ 0xffffffffu);
    }
    static std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
        std::vector<uint8_t> z = {0x78, 0x01};
        size_t pos = 0;
        do {
            size_t len = std::min<size_t>(65535, raw.size() - pos);
            bool last = pos + len == raw.size();
            z.push_back(last ? 1 : 0);
            z.push_back(static_cast<uint8_t>(len));
            z.push_back(static_cast<uint8_t>(len >> 8));
            z.push_back(static_cast<uint8_t>(~len));
            z.push_back(static_cast<uint8_t>(~len >> 8));
            z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + len));
            pos += len;
        } while (pos < raw.size());
        uint32_t a = 1, b = 0;
        for (uint8_t c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        put32(z, (b << 16) | a);
        return z;
    }
};

objc::Strong<UIImage> decode(const std::vector<uint8_t>& png, double scale = 1) { return UIImage::imageWithBytes(png, scale); }

// Straight RGBA pixels through the platform's PNG encoder and decoder.
objc::Strong<UIImage> rgbaPicture(int w, int h, double scale, const std::function<std::array<uint8_t, 4>(int, int)>& at) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = at(x, y);
            // imageWithPixels takes premultiplied values; encodePNG writes them straight.
            for (int k = 0; k < 3; ++k) px.push_back(static_cast<uint8_t>(c[k] * c[3] / 255));
            px.push_back(c[3]);
        }
    // The pixels are wrapped at scale 1; the requested scale is applied when the encoded bytes are
    // decoded again.
    objc::Strong<UIImage> raw = UIImage::imageWithPixels(w, h, 1, std::move(px));
    EXPECT_TRUE(raw);
    // An ASSERT cannot be used in a function that returns a value, so the null case leaves by hand
    // before raw is dereferenced.
    if (!raw) return nullptr;
    std::vector<uint8_t> png = encodePNG(*raw);
    EXPECT_FALSE(png.empty());
    return decode(png, scale);
}

struct Components {
    double r, g, b, a;
};
Components componentsOf(const UIColor* c) {
    Components k{-1, -1, -1, -1};
    EXPECT_TRUE(c && c->getRed(&k.r, &k.g, &k.b, &k.a));
    return k;
}
// Exactly byte/255 computed in single precision, alpha 1.
void expectColor(const UIColor* c, int r, int g, int b) {
    Components k = componentsOf(c);
    EXPECT_EQ(k.r, static_cast<double>(static_cast<float>(r) / 255.0f)) << "red " << k.r * 255;
    EXPECT_EQ(k.g, static_cast<double>(static_cast<float>(g) / 255.0f)) << "green " << k.g * 255;
    EXPECT_EQ(k.b, static_cast<double>(static_cast<float>(b) / 255.0f)) << "blue " << k.b * 255;
    EXPECT_EQ(k.a, 1.0);
}

} // namespace

TEST(ColorWithHexString, GivesSinglePrecisionQuotientsOrNull) {
    expectColor(colorWithHexString("FFFFFF").get(), 255, 255, 255);
    expectColor(colorWithHexString("fff000").get(), 255, 240, 0);
    expectColor(colorWithHexString(NSString::string("Ab12cD").get()).get(), 0xab, 0x12, 0xcd);
    EXPECT_FALSE(colorWithHexString("#fff00"));
    EXPECT_FALSE(colorWithHexString(NSString::string("fff000\n").get()));
    EXPECT_FALSE(colorWithHexString(static_cast<const NSString*>(nullptr)));
}

TEST(HexValuesFromUIColor, FormatsTruncatedLowerCaseDigits) {
    struct Case {
        objc::Strong<UIColor> color;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {UIColor::whiteColor(), "ffffff"},
        {UIColor::colorWithWhite(1, 1), "ffffff"},
        {UIColor::colorWithRed(0.5, 0.5, 0.5, 1), "7f7f7f"},
        {UIColor::colorWithRed(1, 0, 0, 0.2), "ff0000"}, // alpha is not stored
        {UIColor::colorWithRed(0.999, 0.0039, 1.0 / 255, 1), "fe0001"},
        {UIColor::colorWithRed(1.5, -0.2, 0.5, 1), "ff007f"}, // always six digits
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexTextFromColor(c.color.get()), c.want);
        objc::Strong<NSString> text = hexValuesFromUIColor(c.color.get());
        ASSERT_EQ(bool(text), bool(c.want));
        if (text) { EXPECT_EQ(text->str(), *c.want); }
    }
}

TEST(HexValuesFromUIColor, RoundTripsEveryPairValueThroughAColor) {
    for (int v = 0; v < 256; ++v) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", v);
        for (int pos = 0; pos < 3; ++pos) {
            std::string text = "80C0e1";
            text.replace(2 * pos, 2, digits);
            objc::Strong<UIColor> c = colorWithHexString(text);
            ASSERT_TRUE(c) << text;
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(hexTextFromColor(c.get()), text);
        }
    }
}

TEST(RandomColor, ReducesEachDrawModulo255InRedGreenBlueOrder) {
    struct Case {
        std::vector<uint32_t> draws;
        int r, g, b;
    };
    const Case cases[] = {
        {{0, 254, 255}, 0, 254, 0},
        {{256, 509, 510}, 1, 254, 0},
        {{0xffffffffu, 0xfffffffeu, 0x80000000u}, 0, 254, static_cast<int>(0x80000000u % 255)},
    };
    for (const Case& c : cases) {
        std::deque<uint32_t> draws(c.draws.begin(), c.draws.end());
        objc::Strong<UIColor> color = randomColor([&] {
            uint32_t v = draws.front();
            draws.pop_front();
            return v;
        });
        EXPECT_TRUE(draws.empty());
        expectColor(color.get(), c.r, c.g, c.b);
    }
}

TEST(RandomColor, DefaultSourceNeverReachesFullIntensityAndVaries) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        Components k = componentsOf(randomColor().get());
        // The largest remainder modulo 255 is 254, so a component stays at or below 254 / 255.
        EXPECT_LT(k.r, 1.0);
        EXPECT_LT(k.g, 1.0);
        EXPECT_LT(k.b, 1.0);
        EXPECT_EQ(k.a, 1.0);
        // This draws another colour, not the one checked above. With 255 cubed, about 16.6
        // million, possible colours, 2000 draws seldom repeat, so the bound of 1900 leaves ample
        // room for chance.
        seen.insert(*hexTextFromColor(randomColor().get()));
    }
    EXPECT_GT(seen.size(), 1900u);
}

TEST(DominantColor, AveragesPremultipliedPixelsOfDecodedPictures) {
    struct Case {
        const char* name;
        objc::Strong<UIImage> image;
        int r, g, b;
    };
    const std::vector<uint8_t> palette = {200, 0, 0, 0, 100, 50, 9, 9, 9};
    std::vector<uint8_t> halves; // indices: left half 0, right half 1
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) halves.push_back(x < 4 ? 0 : 1);
    std::vector<uint8_t> greyAlpha; // grey 200, left half opaque, right half transparent
    for (int i = 0; i < 16; ++i) greyAlpha.insert(greyAlpha.end(), {200, static_cast<uint8_t>(i % 4 < 2 ? 255 : 0)});

    const Case cases[] = {
        {"opaque single colour",
         rgbaPicture(8, 8, 1,
                     [](int, int) {
                         return std::array<uint8_t, 4>{10, 200, 77, 255};
                     }),
         10, 200, 77},
        {"left half red, right half transparent",
         rgbaPicture(10, 10, 1,
                     [](int x, int) {
                         return x < 5 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
                     }),
         127, 0, 0},
        {"the same at scale 2",
         rgbaPicture(20, 20, 2,
                     [](int x, int) {
                         return x < 10 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
                     }),
         127, 0, 0},
        {"fully transparent",
         rgbaPicture(6, 6, 1,
                     [](int, int) {
                         return std::array<uint8_t, 4>{255, 255, 255, 0};
                     }),
         0, 0, 0},
        {"grey", decode(PngWriter::encode(4, 4, 0, std::vector<uint8_t>(16, 100), 1)), 100, 100, 100},
        {"grey with alpha", decode(PngWriter::encode(4, 4, 4, greyAlpha, 2)), 100, 100, 100},
        {"indexed halves", decode(PngWriter::encode(8, 8, 3, halves, 1, palette)), 100, 50, 25},
        {"indexed with a transparent entry", decode(PngWriter::encode(8, 8, 3, halves, 1, palette, {0})), 0, 50, 25},
        // 3 x 3 pixels at scale 2 are 1.5 x 1.5 points: a 1 x 1 bitmap with rows of 6
        // bytes; the padding after the one pixel is not summed.
        {"fractional logical size",
         rgbaPicture(3, 3, 2,
                     [](int, int) {
                         return std::array<uint8_t, 4>{200, 100, 50, 255};
                     }),
         200, 100, 50},
        // 60.5 x 60.5 points: 60 pixels in rows of 242 bytes, two bytes of padding each.
        {"121 x 121 at scale 2",
         rgbaPicture(121, 121, 2,
                     [](int, int) {
                         return std::array<uint8_t, 4>{12, 200, 99, 255};
                     }),
         12, 200, 99},
        {"121 x 120 at scale 2: whole height",
         rgbaPicture(121, 120, 2,
                     [](int, int) {
                         return std::array<uint8_t, 4>{12, 200, 99, 255};
                     }),
         12, 200, 99},
        {"120 x 121 at scale 2: whole width",
         rgbaPicture(120, 121, 2,
                     [](int, int) {
                         return std::array<uint8_t, 4>{12, 200, 99, 255};
                     }),
         12, 200, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        expectColor(dominantColor(c.image.get()).get(), c.r, c.g, c.b);
    }
}

TEST(DominantColor, IsBlackWhenNothingCanBeDrawnOrSummed) {
    struct Case {
        const char* name;
        objc::Strong<UIImage> image;
    };
    const Case cases[] = {
        {"no image", nullptr},
        {"0 x 0", objc::make<UIImage>()},
        // Half a point wide: the bitmap of width 0 is refused.
        {"bitmap refused", UIImage::imageWithPixels(1, 10, 2, std::vector<uint8_t>(40, 255))},
        // 10^7 x 10^7 points need 4 * 10^14 bytes.
        {"allocation fails", UIImage::imageWithPixels(1, 1, 1e-7, std::vector<uint8_t>(4, 255))},
        // Beyond what size_t can hold.
        {"size overflows", UIImage::imageWithPixels(1, 1, 1e-12, std::vector<uint8_t>(4, 255))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) != "no image") { ASSERT_TRUE(c.image); }
        expectColor(dominantColor(c.image.get()).get(), 0, 0, 0);
    }
}

// The drawing steps written out with the platform's calls: the reference for
// every path of dominantColor, also the one that sums an unscaled image directly.
TEST(DominantColor, MatchesDrawingIntoAZeroedBitmapAndSumming) {
    auto reference = [](const UIImage* image) {
        CGSize size = image->size();
        double w = size.width, h = size.height;
        std::vector<uint8_t> buffer(static_cast<size_t>(w * h * 4));
        CGContextRef c =
            CGBitmapContextCreate(buffer.data(), static_cast<size_t>(w), static_cast<size_t>(h), 8, static_cast<size_t>(w * 4),
                                  CGImageGetColorSpace(image), kCGImageAlphaPremultipliedLast);
        EXPECT_TRUE(c);
        CGContextDrawImage(c, CGRectMake(0, 0, w, h), image);
        CGContextRelease(c);
        // trunc(w) pixels of each of the trunc(h) rows, summed one by one.
        auto width = static_cast<size_t>(w), rows = static_cast<size_t>(h), stride = static_cast<size_t>(w * 4);
        uint64_t sums[3] = {0, 0, 0};
        for (size_t y = 0; y < rows; ++y)
            for (size_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) sums[k] += buffer[y * stride + x * 4 + k];
        uint64_t n = static_cast<uint64_t>(width) * rows;
        return n ? Rgb8{static_cast<uint8_t>(sums[0] / n), static_cast<uint8_t>(sums[1] / n), static_cast<uint8_t>(sums[2] / n)}
                 : Rgb8{};
    };
    std::mt19937 rng(3);
    struct Case {
        int w, h;
        double scale;
    };
    const Case cases[] = {{1, 1, 1},     {7, 5, 1},     {60, 60, 1}, {33, 17, 1}, {120, 120, 2}, {121, 121, 2},
                          {45, 31, 1.5}, {31, 45, 1.5}, {9, 9, 3},   {5, 8, 0.5}, {7, 3, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.scale);
        std::vector<uint8_t> px;
        for (int i = 0; i < c.w * c.h; ++i) {
            uint8_t a = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 255);
            for (int k = 0; k < 3; ++k) px.push_back(static_cast<uint8_t>(rng() % (a + 1u)));
            px.push_back(a);
        }
        objc::Strong<UIImage> image = UIImage::imageWithPixels(c.w, c.h, c.scale, std::move(px));
        ASSERT_TRUE(image);
        Rgb8 want = reference(image.get());
        expectColor(dominantColor(image.get()).get(), want.r, want.g, want.b);
    }
}
