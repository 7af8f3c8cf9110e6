#include "platform/graphics/UIImage.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIGraphics.h"
#include "TestImages.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>

using objc::Strong;
using testimg::PngLayout;

namespace {

// Reads one pixel from tightly packed rows of 4 bytes: in a picture 2 wide, (1, 0) starts at byte
// 4. There is no bounds check, so x and y must lie inside the picture. The values widen to int so
// that they compare with plain literals and print as numbers.
std::array<int, 4> pixel(const UIImage& im, int x, int y) {
    const uint8_t* p = im.data() + (static_cast<size_t>(y) * im.pixelWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

png_color rgb(uint8_t r, uint8_t g, uint8_t b) { return png_color{r, g, b}; }

} // namespace

// Every PNG colour type and depth comes out as premultiplied RGBA.
TEST(ImageDecode, EveryPngColorTypeExpandsToPremultipliedRGBA) {
    struct Case {
        const char* name;
        PngLayout layout;
        std::array<int, 4> first, second; // the two pixels of a 2×1 picture
    };
    const Case cases[] = {
        {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xff}}, {0x40, 0x40, 0x40, 255}, {255, 255, 255, 255}},
        // 1-bit grey: 0b10 in the high bits gives white then black.
        {"grey 1", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}}, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"grey+alpha 8", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 128, 10, 0}}, {100, 100, 100, 128}, {0, 0, 0, 0}},
        {"rgb 8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 1, 2, 3}}, {255, 0, 0, 255}, {1, 2, 3, 255}},
        {"rgba 8", {2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128, 0, 255, 0, 255}}, {128, 0, 0, 128}, {0, 255, 0, 255}},
        // 16-bit samples keep their high byte.
        {"rgb 16",
         {2, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x80, 0x00, 0xff, 0xff, 0, 0, 0, 0, 0x7f, 0xff}},
         {0x12, 0x80, 0xff, 255},
         {0, 0, 0x7f, 255}},
        {"rgba 16",
         {2, 1, PNG_COLOR_TYPE_RGBA, 16, {0xff, 0xff, 0, 0, 0, 0, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0xff, 0xff}},
         {128, 0, 0, 128},
         {0, 0, 0, 255}},
        {"grey+alpha 16",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0}},
         {255, 255, 255, 255},
         {0, 0, 0, 0}},
        // Palette with tRNS: entry 1 is half-transparent blue, entry 0 opaque red.
        {"palette 8 with tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {rgb(255, 0, 0), rgb(0, 0, 255)}, {255, 128}},
         {0, 0, 128, 128},
         {255, 0, 0, 255}},
        {"palette 4 without tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {rgb(9, 8, 7), rgb(1, 2, 3)}, {}},
         {1, 2, 3, 255},
         {9, 8, 7, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> png = testimg::makePNG(c.layout);
        ASSERT_FALSE(png.empty());
        Strong<UIImage> im = UIImage::imageWithBytes(png);
        ASSERT_TRUE(im);
        EXPECT_EQ(im->pixelWidth(), 2);
        EXPECT_EQ(im->pixelHeight(), 1);
        EXPECT_EQ(pixel(*im, 0, 0), c.first);
        EXPECT_EQ(pixel(*im, 1, 0), c.second);
        EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(im)), CGColorSpaceModel::RGB);
    }
}

TEST(ImageDecode, InterlacedPngMatchesItsRows) {
    // Adam7 interlacing works in 8 × 8 tiles, so 9 × 9 adds a row and a column that begin new,
    // partial tiles. The largest sample is 8 × 20 = 160, which fits a byte, and each position has
    // its own colour, so a misplaced pixel shows.
    PngLayout s{9, 9, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) s.rows.insert(s.rows.end(), {uint8_t(x * 20), uint8_t(y * 20), 7});
    // The rows above stay in ordinary top-to-bottom order; the flag affects how they are stored,
    // not how they are given.
    s.interlaced = true;
    Strong<UIImage> im = UIImage::imageWithBytes(testimg::makePNG(s));
    ASSERT_TRUE(im);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(pixel(*im, x, y), (std::array<int, 4>{x * 20, y * 20, 7, 255}));
}

TEST(ImageDecode, JpegColorAndGrey) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    Strong<UIImage> im = UIImage::imageWithBytes(testimg::makeJPEG(16, 16, 3, rgb), 2);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->pixelWidth(), 16);
    EXPECT_EQ(im->size(), CGSizeMake(8, 8));
    auto p = pixel(*im, 5, 5);
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 40, 3);
    EXPECT_NEAR(p[2], 90, 3);
    EXPECT_EQ(p[3], 255);

    Strong<UIImage> grey = UIImage::imageWithBytes(testimg::makeJPEG(8, 8, 1, std::vector<uint8_t>(64, 77)));
    ASSERT_TRUE(grey);
    auto g = pixel(*grey, 3, 3);
    EXPECT_NEAR(g[0], 77, 2);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
}

TEST(ImageDecode, DamagedOrForeignBytesGiveNoImage) {
    std::vector<uint8_t> rgba(32 * 32 * 4, 0x55);
    std::vector<uint8_t> png = testimg::rgbaPNG(32, 32, rgba);
    ASSERT_TRUE(UIImage::imageWithBytes(png));
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), // truncated inside the image data
        std::vector<uint8_t>(png.begin(), png.begin() + 8),              // signature only
        {'G', 'I', 'F', '8', '9', 'a', 0, 0},
    };
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(UIImage::imageWithBytes(bad[i])) << "case " << i;
    std::vector<uint8_t> flipped = png;
    flipped[40] ^= 0xff; // inside IDAT: the CRC no longer matches
    EXPECT_FALSE(UIImage::imageWithBytes(flipped));
}

// Complete, valid pictures just over the limit: only the limit refuses them.
TEST(ImageDecode, PicturesOverThePixelLimitGiveNoImage) {
    const size_t limit = UIImage::maxPixels();
    // 1-bit grey rows of zeros compress to almost nothing.
    const int w = 100000;
    const int h = static_cast<int>(limit / w + 1);
    PngLayout s{w, h, PNG_COLOR_TYPE_GRAY, 1, std::vector<uint8_t>(static_cast<size_t>(w / 8) * h, 0)};
    std::vector<uint8_t> png = testimg::makePNG(s);
    ASSERT_FALSE(png.empty());
    EXPECT_FALSE(UIImage::imageWithBytes(png));

    // A small JPEG whose frame header claims a huge size: libjpeg would pad the missing
    // data and decode it, so this is refused by the limit alone.
    std::vector<uint8_t> jpeg = testimg::makeJPEG(8, 8, 1, std::vector<uint8_t>(64, 0));
    ASSERT_TRUE(UIImage::imageWithBytes(jpeg));
    size_t sof = 0;
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    const int jw = 65000, jh = static_cast<int>(limit / jw + 1);
    ASSERT_LE(jh, 65535);
    jpeg[sof + 5] = uint8_t(jh >> 8);
    jpeg[sof + 6] = uint8_t(jh);
    jpeg[sof + 7] = uint8_t(jw >> 8);
    jpeg[sof + 8] = uint8_t(jw);
    EXPECT_FALSE(UIImage::imageWithBytes(jpeg));
}

TEST(ImageEncode, PngRoundTripKeepsPremultipliedPixels) {
    // Premultiplied: opaque red, half-transparent green, transparent, opaque grey.
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 90, 90, 90, 255};
    // PNG stores straight alpha, so encoding divides by alpha and decoding multiplies again. Green
    // 128 at alpha 128 becomes 255 in the file and returns as 128, which is why the bytes can be
    // compared exactly below.
    Strong<UIImage> im = UIImage::imageWithPixels(2, 2, 2, px);
    ASSERT_TRUE(im);
    Strong<NSData> data = UIImagePNGRepresentation(im);
    ASSERT_TRUE(data);
    // The scale is passed in again so that 2 pixels come back as 1 point.
    Strong<UIImage> back = UIImage::imageWithData(data, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), CGSizeMake(1, 1));
    EXPECT_EQ(std::vector<uint8_t>(back->data(), back->data() + 16), px);
    EXPECT_FALSE(UIImagePNGRepresentation(nullptr));
}

TEST(ImagePixels, RefusesInconsistentBuffers) {
    // Two pixels of 4 bytes need 8 bytes; one byte fewer is refused on the next line.
    EXPECT_TRUE(UIImage::imageWithPixels(2, 1, 1, std::vector<uint8_t>(8)));
    EXPECT_FALSE(UIImage::imageWithPixels(2, 1, 1, std::vector<uint8_t>(7)));
    // An empty buffer agrees with a zero width, yet a picture with no pixels is still refused.
    EXPECT_FALSE(UIImage::imageWithPixels(0, 1, 1, {}));
    EXPECT_FALSE(UIImage::imageWithPixels(1, 1, 0, std::vector<uint8_t>(4)));
    // The product of the two negative sides is 1, which matches 4 bytes, so the sides must be
    // tested one by one and not just through their product.
    EXPECT_FALSE(UIImage::imageWithPixels(-1, -1, 1, std::vector<uint8_t>(4)));
}

TEST(ImageFiles, LoadsFromDevicePathWithScaleFromName) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("graphics_tests_" + std::to_string(::getpid()));
    fs::create_directories(root / "var/mobile");
    // From here on device paths such as /var/mobile/Icon.png are looked up below this folder. The
    // setting is shared by the process, so a later test that loads files has to set its own root.
    device::setRoot(root.string());
    std::vector<uint8_t> png = testimg::rgbaPNG(4, 2, std::vector<uint8_t>(32, 255));
    for (const char* name : {"Icon@2x.png", "Icon.png", "Icon@3x"}) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is loaded. The same 4 × 2 picture goes under each name, leaving the
        // name as the sole source of the scale.
        std::ofstream(root / "var/mobile" / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    std::ofstream(root / "var/mobile/Broken.png") << "not a picture";

    Strong<UIImage> two = UIImage::imageWithContentsOfFile("/var/mobile/Icon@2x.png");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->scale(), 2);
    // 4 × 2 pixels at scale 2 are 2 × 1 points.
    EXPECT_EQ(two->size(), CGSizeMake(2, 1));
    Strong<UIImage> one = UIImage::imageWithContentsOfFile("/var/mobile/Icon.png");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->scale(), 1);
    // The suffix counts even when no extension follows it.
    Strong<UIImage> three = UIImage::imageWithContentsOfFile("/var/mobile/Icon@3x");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->scale(), 3);
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/var/mobile/Missing.png"));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/var/mobile/Broken.png"));
    // The path exists but is a folder, which must fail like a missing file.
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/var/mobile"));
    fs::remove_all(root);
}

// A large picture from a file is summed as it decodes and its rows let go: the sums
// are exactly those of the decoded pixels, and the pixels come back when asked for.
TEST(ImageFiles, LargePicturesAreSummedAsTheyDecodeAndTheirPixelsComeBackExactly) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("graphics_sums_" + std::to_string(::getpid()));
    fs::create_directories(root / "var/mobile");
    device::setRoot(root.string());
    const int w = 1100, h = 1000; // over kEagerPixels
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4), rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 3), p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>((x + y) % 256); // every alpha, so premultiplying rounds
            std::memcpy(&rgb[(static_cast<size_t>(y) * w + x) * 3], p, 3);
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"plain.png", testimg::rgbaPNG(w, h, rgba)},
        {"adam7.png", testimg::makePNG({w, h, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}, true})},
        {"photo.jpg", testimg::makeJPEG(w, h, 3, rgb)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root / "var/mobile" / c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        Strong<UIImage> eager = UIImage::imageWithBytes(c.bytes);
        ASSERT_TRUE(eager);
        uint64_t want[3] = {0, 0, 0};
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            for (int k = 0; k < 3; ++k) want[k] += eager->data()[i * 4 + k];
        Strong<UIImage> summed = UIImage::imageWithContentsOfFile(std::string("/var/mobile/") + c.name);
        ASSERT_TRUE(summed);
        uint64_t got[3] = {0, 0, 0};
        ASSERT_TRUE(summed->pixelSums(&got[0], &got[1], &got[2]));
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_EQ(got[2], want[2]);
        EXPECT_EQ(summed->pixelWidth(), w);
        EXPECT_EQ(summed->pixelHeight(), h);
        EXPECT_EQ(std::memcmp(summed->data(), eager->data(), static_cast<size_t>(w) * h * 4), 0);
    }
    // Small pictures are decoded whole as before; what does not decode is refused.
    std::ofstream(root / "var/mobile/Small.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(cases[0].bytes.data()), 5000); // cut short
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/var/mobile/Small.png"));
    fs::remove_all(root);
}

namespace {
void appendChunk(std::vector<uint8_t>& png, const char* type, const uint8_t* data, size_t n) {
    auto be = [&](uint32_t v) {
        for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    be(static_cast<uint32_t>(n));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + n);
    be(static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(n + 4))));
}

// An 8-bit PNG whose image data is stream (filter bytes included) cut into IDAT chunks
// of idat bytes, with extra chunks before the image data.
std::vector<uint8_t> handMadePNG(uint32_t w, uint32_t h, int colorType, const std::vector<uint8_t>& stream, size_t idat,
                                 const std::vector<std::pair<const char*, std::vector<uint8_t>>>& before = {}) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t ihdr[13] = {uint8_t(w >> 24),
                        uint8_t(w >> 16),
                        uint8_t(w >> 8),
                        uint8_t(w),
                        uint8_t(h >> 24),
                        uint8_t(h >> 16),
                        uint8_t(h >> 8),
                        uint8_t(h),
                        8,
                        static_cast<uint8_t>(colorType),
                        0,
                        0,
                        0};
    appendChunk(png, "IHDR", ihdr, sizeof ihdr);
    for (const auto& [type, data] : before) appendChunk(png, type, data.data(), data.size());
    uLongf size = compressBound(static_cast<uLong>(stream.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
    for (size_t at = 0; at < size; at += idat) appendChunk(png, "IDAT", z.data() + at, std::min<size_t>(idat, size - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

bool sumBytes(const std::vector<uint8_t>& bytes, graphics::PixelSum& sum) {
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    bool ok = graphics::sumPixelsFile(f, sum);
    std::fclose(f);
    return ok;
}
} // namespace

// The summing reader undoes every row filter as libpng does, whatever the chunking of
// the image data, and leaves what it does not read itself to libpng.
TEST(ImageFiles, SummingReaderAgreesWithTheDecoderOnEveryFilter) {
    const uint32_t w = 37, h = 23;
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 23);
    };
    struct Case {
        const char* name;
        int colorType;
        int filter; // every row's, or -1 for a different one each row
        size_t idat;
        std::vector<std::pair<const char*, std::vector<uint8_t>>> before;
    };
    const std::vector<uint8_t> trns = {0, 7, 0, 9, 0, 11};
    const Case cases[] = {
        {"rgba none", PNG_COLOR_TYPE_RGBA, 0, 1 << 20, {}},
        {"rgba sub", PNG_COLOR_TYPE_RGBA, 1, 1 << 20, {}},
        {"rgba up", PNG_COLOR_TYPE_RGBA, 2, 1 << 20, {}},
        {"rgba average", PNG_COLOR_TYPE_RGBA, 3, 1 << 20, {}},
        {"rgba paeth", PNG_COLOR_TYPE_RGBA, 4, 1 << 20, {}},
        {"rgba mixed, tiny chunks", PNG_COLOR_TYPE_RGBA, -1, 7, {}},
        {"rgb mixed", PNG_COLOR_TYPE_RGB, -1, 1 << 20, {}},
        {"rgb paeth, tiny chunks", PNG_COLOR_TYPE_RGB, 4, 3, {}},
        {"rgb with tRNS", PNG_COLOR_TYPE_RGB, -1, 100, {{"tRNS", trns}}},
        {"rgba after text", PNG_COLOR_TYPE_RGBA, -1, 100, {{"tEXt", {'a', 0, 'b'}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t rowBytes = static_cast<size_t>(w) * (c.colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3);
        std::vector<uint8_t> stream;
        for (uint32_t y = 0; y < h; ++y) {
            stream.push_back(static_cast<uint8_t>(c.filter < 0 ? y % 5 : c.filter));
            for (size_t i = 0; i < rowBytes; ++i) stream.push_back(next());
        }
        std::vector<uint8_t> png = handMadePNG(w, h, c.colorType, stream, c.idat, c.before);
        graphics::Decoded d;
        ASSERT_TRUE(graphics::decode(png, d));
        uint64_t want[3] = {0, 0, 0};
        for (size_t i = 0; i + 3 < d.rgba.size(); i += 4)
            for (int k = 0; k < 3; ++k) want[k] += d.rgba[i + k];
        graphics::PixelSum sum;
        ASSERT_TRUE(sumBytes(png, sum));
        EXPECT_EQ(sum.width, static_cast<int>(w));
        EXPECT_EQ(sum.height, static_cast<int>(h));
        EXPECT_EQ(sum.r, want[0]);
        EXPECT_EQ(sum.g, want[1]);
        EXPECT_EQ(sum.b, want[2]);
    }
    // An unknown filter, image data that ends a row early, a size over the limit.
    std::vector<uint8_t> stream(h * (w * 4 + 1), 0);
    stream[3 * (w * 4 + 1)] = 5;
    graphics::PixelSum sum;
    EXPECT_FALSE(sumBytes(handMadePNG(w, h, PNG_COLOR_TYPE_RGBA, stream, 1 << 20), sum));
    stream[3 * (w * 4 + 1)] = 0;
    EXPECT_FALSE(
        sumBytes(handMadePNG(w, h, PNG_COLOR_TYPE_RGBA, std::vector<uint8_t>(stream.begin(), stream.end() - 9), 1 << 20), sum));
    EXPECT_FALSE(sumBytes(
        handMadePNG(w, static_cast<uint32_t>(graphics::maxPixels() / w + 1), PNG_COLOR_TYPE_RGBA, stream, 1 << 20), sum));
    EXPECT_TRUE(sumBytes(handMadePNG(w, h, PNG_COLOR_TYPE_RGBA, stream, 1 << 20), sum));
}

namespace {
// RGB samples of a w × h picture: the middle square (centred on the longer side) green,
// the rest red.
std::vector<uint8_t> greenMiddle(int w, int h) {
    std::vector<uint8_t> rgb;
    // For 300 × 100 the side is 100 and x0 is 100, so columns 100 to 199 are green over the full
    // height.
    const int side = std::min(w, h), x0 = (w - side) / 2, y0 = (h - side) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool in = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
            rgb.insert(rgb.end(), {uint8_t(in ? 0 : 255), uint8_t(in ? 200 : 0), 0});
        }
    return rgb;
}
} // namespace

// The thumbnail is the middle square, whatever the format, orientation and size.
TEST(ImageThumbnail, MiddleSquareOfEveryKindOfPicture) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int tolerance;
    };
    PngLayout interlaced{90, 30, PNG_COLOR_TYPE_RGB, 8, greenMiddle(90, 30)};
    interlaced.interlaced = true;
    const Case cases[] = {
        {"wide png", testimg::makePNG({300, 100, PNG_COLOR_TYPE_RGB, 8, greenMiddle(300, 100)}), 0},
        {"tall png", testimg::makePNG({100, 300, PNG_COLOR_TYPE_RGB, 8, greenMiddle(100, 300)}), 0},
        {"interlaced png", testimg::makePNG(interlaced), 0},
        {"small png, enlarged", testimg::makePNG({12, 6, PNG_COLOR_TYPE_RGB, 8, greenMiddle(12, 6)}), 0},
        {"wide jpeg", testimg::makeJPEG(640, 320, 3, greenMiddle(640, 320)), 12},
        {"tall jpeg", testimg::makeJPEG(320, 640, 3, greenMiddle(320, 640)), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strong<UIImage> t = UIImage::thumbnailWithBytes(c.bytes, 20, 2);
        ASSERT_TRUE(t);
        // Read from a file as it decodes: the same pixels.
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        Strong<UIImage> fromFile = UIImage::thumbnailWithFile(f, 20, 2);
        std::fclose(f);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(std::vector<uint8_t>(fromFile->data(), fromFile->data() + 20 * 20 * 4),
                  std::vector<uint8_t>(t->data(), t->data() + 20 * 20 * 4));
        EXPECT_EQ(t->pixelWidth(), 20);
        EXPECT_EQ(t->pixelHeight(), 20);
        EXPECT_EQ(t->size(), CGSizeMake(10, 10));
        // Away from the crop's edges, where a JPEG's blocks blur red in.
        for (auto [x, y] : {std::pair{2, 2}, {10, 10}, {17, 2}, {2, 17}, {17, 17}}) {
            auto p = pixel(*t, x, y);
            EXPECT_NEAR(p[0], 0, c.tolerance) << x << "," << y;
            EXPECT_NEAR(p[1], 200, c.tolerance) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    }
}

// Shrinking while decoding keeps the shorter side at least the size asked for, averages
// premultiplied pixels, and refuses what a whole decode refuses.
TEST(ImageThumbnail, ReducedDecodingKeepsEnoughPixelsAndTheLimits) {
    // JPEG: 1600 × 1200 asked for 100 shrinks by 1/8 to 200 × 150.
    graphics::Decoded d;
    ASSERT_TRUE(graphics::decodeReduced(testimg::makeJPEG(1600, 1200, 1, std::vector<uint8_t>(1600 * 1200, 90)), 100, d));
    EXPECT_EQ(d.width, 200);
    EXPECT_EQ(d.height, 150);
    EXPECT_NEAR(d.rgba[(75 * 200 + 100) * 4], 90, 2);
    // 3/8 is the least that keeps 300 × 225 ≥ 220.
    ASSERT_TRUE(graphics::decodeReduced(testimg::makeJPEG(800, 600, 1, std::vector<uint8_t>(800 * 600, 90)), 220, d));
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.height, 225);

    // PNG: rows averaged in blocks of 5 (1003 × 500 for 100: a partial block at the right).
    // White opaque and clear pixels alternate: a block of 25 with 13 opaque is 13/25 white
    // at 13/25 alpha (premultiplied).
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1003; ++x) {
            bool on = (x + y) % 2 == 0;
            rgba.insert(rgba.end(), {255, 255, 255, uint8_t(on ? 255 : 0)});
        }
    ASSERT_TRUE(graphics::decodeReduced(testimg::rgbaPNG(1003, 500, rgba), 100, d));
    EXPECT_EQ(d.width, 201);
    EXPECT_EQ(d.height, 100);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(d.rgba[(50 * 201 + 40) * 4 + k], 133, 1);
    // The last column holds 3 pixels per row, 8 of its 15 opaque: their mean, not a fifth of it.
    EXPECT_NEAR(d.rgba[(50 * 201 + 200) * 4 + 3], 136, 1);

    // Damaged, foreign and oversized pictures: nothing, as with a whole decode.
    std::vector<uint8_t> png = testimg::rgbaPNG(1003, 500, rgba);
    EXPECT_FALSE(UIImage::thumbnailWithBytes(std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), 20));
    EXPECT_FALSE(UIImage::thumbnailWithBytes(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0}, 20));
    EXPECT_FALSE(UIImage::thumbnailWithBytes(png, 0));
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
                                            std::vector<uint8_t>{'G', 'I', 'F', '8'}, std::vector<uint8_t>{}}) {
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        std::fwrite(bad.data(), 1, bad.size(), f);
        EXPECT_FALSE(UIImage::thumbnailWithFile(f, 20));
        std::fclose(f);
    }
    EXPECT_FALSE(UIImage::thumbnailWithFile(nullptr, 20));
    std::vector<uint8_t> jpeg = testimg::makeJPEG(8, 8, 1, std::vector<uint8_t>(64, 0));
    size_t sof = 0;
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    const int jw = 65000, jh = static_cast<int>(UIImage::maxPixels() / jw + 1);
    jpeg[sof + 5] = uint8_t(jh >> 8);
    jpeg[sof + 6] = uint8_t(jh);
    jpeg[sof + 7] = uint8_t(jw >> 8);
    jpeg[sof + 8] = uint8_t(jw);
    EXPECT_FALSE(UIImage::thumbnailWithBytes(jpeg, 20));
}

// A picture just saved reads back shrunk exactly as its PNG decodes shrunk: opaque and
// translucent pixels (premultiplied, so a straight-alpha round trip rounds them), clear
// ones, partial blocks at the right and bottom edges, and a picture smaller than asked for.
TEST(ImageReduced, PixelsInHandShrinkExactlyAsTheirSavedPng) {
    struct Case {
        const char* name;
        int w, h, minSide;
        bool translucent;
    };
    const Case cases[] = {
        {"opaque, blocks of 7 with partial edges", 1003, 701, 100, false},
        {"translucent and clear pixels, blocks of 4", 410, 333, 80, true},
        {"smaller than asked for: whole", 37, 21, 64, true},
        {"one row", 640, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4);
        uint32_t seed = 99;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            seed = seed * 1103515245u + 12345u;
            const uint8_t a = c.translucent ? static_cast<uint8_t>(seed >> 24) : 255;
            for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<uint8_t>(((seed >> (8 * k)) & 255) * a / 255);
            rgba[i + 3] = a;
        }
        Strong<UIImage> picture = UIImage::imageWithPixels(c.w, c.h, 2, rgba);
        ASSERT_TRUE(picture);
        graphics::Decoded fromFile;
        ASSERT_TRUE(graphics::decodeReduced(encodePNG(*picture), c.minSide, fromFile));
        Strong<UIImage> inHand = UIImage::reducedAsSavedPNG(picture.get(), c.minSide);
        ASSERT_TRUE(inHand);
        EXPECT_EQ(inHand->scale(), 1);
        ASSERT_EQ(inHand->pixelWidth(), fromFile.width);
        ASSERT_EQ(inHand->pixelHeight(), fromFile.height);
        EXPECT_TRUE(std::equal(fromFile.rgba.begin(), fromFile.rgba.end(), inHand->data()));
    }
    // An interlaced file is read whole and then shrunk: the same block means.
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(301) * 203 * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 2654435761u >> 24);
        testimg::PngLayout layout{301, 203, PNG_COLOR_TYPE_RGBA, 8, rgba};
        layout.interlaced = true;
        graphics::Decoded fromFile, inHand;
        ASSERT_TRUE(graphics::decodeReduced(testimg::makePNG(layout), 40, fromFile));
        ASSERT_TRUE(graphics::reducePixels(rgba.data(), 301, 203, 301 * 4, 40, inHand));
        EXPECT_EQ(fromFile.width, 61);
        EXPECT_EQ(fromFile.height, 41);
        EXPECT_EQ(fromFile.rgba, inHand.rgba);
    }
    EXPECT_FALSE(UIImage::reducedAsSavedPNG(nullptr, 10));
    graphics::Decoded d;
    std::vector<uint8_t> four(16, 255);
    EXPECT_FALSE(graphics::reducePixels(four.data(), 2, 2, 4, 1, d)); // a stride shorter than a row
    EXPECT_FALSE(graphics::reducePixels(nullptr, 2, 2, 8, 1, d));
}

namespace {
// A w × h PNG of one colour.
std::vector<uint8_t> solidPNG(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    Strong<UIImage> im = UIImage::imageWithPixels(w, h, 1, std::move(rgba));
    return encodePNG(*im);
}
} // namespace

TEST(ImageContext, DrawsImagesStretchedIntoAnOffscreenImage) {
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    // Left half red, right half blue, 2 × 1 pixels, stretched into 40 × 20 points.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    Strong<UIImage> src = UIImage::imageWithPixels(2, 1, 1, rgba);
    UIGraphicsBeginImageContext(CGSizeMake(40, 20));
    objc::send(src, objc::sel("drawInRect:"), CGRectMake(0, 0, 40, 20));
    // A nested context does not disturb the outer one.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(5, 5), false, 0);
    Strong<UIImage> inner = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Strong<UIImage> out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext(); // nothing to end: no effect

    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->scale(), 2); // 0 means the screen's scale
    EXPECT_EQ(inner->pixelWidth(), 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->scale(), 1);
    EXPECT_EQ(out->pixelWidth(), 40);
    EXPECT_EQ(out->pixelHeight(), 20);
    EXPECT_EQ(pixel(*out, 2, 10), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*out, 37, 10), (std::array<int, 4>{0, 0, 255, 255}));

    // Its PNG decodes to the same pixels.
    Strong<NSData> png = UIImagePNGRepresentation(out);
    ASSERT_TRUE(png);
    Strong<UIImage> back = UIImage::imageWithData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixel(*back, 37, 10), (std::array<int, 4>{0, 0, 255, 255}));
    // Drawing without a context does nothing.
    src->drawInRect(CGRectMake(0, 0, 4, 4));
}

TEST(ImageNamed, FindsBundlePicturesPreferringTheDoubleScaleFile) {
    std::string dir = (std::filesystem::temp_directory_path() / "parlume-imagenamed-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    put("Background.png", solidPNG(4, 4, 255, 0, 0));
    put("Background@2x.png", solidPNG(8, 8, 0, 255, 0));
    put("Settings.png", solidPNG(3, 3, 0, 0, 255));
    put("Photo.jpg", {1, 2, 3}); // does not decode
    put("Broken.png", {0x89, 'P', 'N', 'G'});
    NSBundle::setMainBundlePath(dir);

    struct Case {
        const char* name;
        int pixels;
        double scale;
        int green;
    };
    const Case cases[] = {
        {"Background.png", 8, 2, 255}, // the @2x file at scale 2
        {"Background", 8, 2, 255},     // no extension: .png
        {"Settings.png", 3, 1, 0},
        {"Settings", 3, 1, 0},
    };
    for (const auto& c : cases) {
        auto im = objc::cast<UIImage>(
            objc::send<Strong<objc::Object>>(UIImage::classObject(), objc::sel("imageNamed:"), NSString::string(c.name).get()));
        ASSERT_TRUE(im) << c.name;
        EXPECT_EQ(im->pixelWidth(), c.pixels) << c.name;
        EXPECT_EQ(im->scale(), c.scale) << c.name;
        EXPECT_EQ(pixel(*im, 0, 0)[1], c.green) << c.name;
    }
    EXPECT_EQ(UIImage::imageNamed("Background.png").get(), UIImage::imageNamed("Background.png").get()); // kept
    for (const char* missing : {"Nothing.png", "Photo.jpg", "Broken", "", "../Background.png"})
        EXPECT_FALSE(UIImage::imageNamed(missing)) << missing;
    // A picture that appears later is found then (failures are not kept).
    put("Late.png", solidPNG(2, 2, 9, 9, 9));
    EXPECT_TRUE(UIImage::imageNamed("Late"));

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
