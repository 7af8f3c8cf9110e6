#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegReader.h"
#include "platform/graphics/PngReader.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using graphics::ImageLoader;
using graphics::RowLayout;
using testimg::PngLayout;

namespace {

std::vector<uint8_t> pngSignature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }

// A temporary file holding bytes, rewound; closed with the fixture.
struct TempFile {
    std::FILE* f = std::tmpfile();
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~TempFile() {
        if (f) std::fclose(f);
    }
};

// Rebuilds the premultiplied picture from the rows a loader hands over, whatever their
// layout, so they can be held to what decode gives.
struct PictureSink final : graphics::RowSink {
    graphics::Decoded picture;
    int begins = 0;
    void begin(int width, int height) override {
        ++begins;
        picture = {width, height, {}};
        picture.rgba.reserve(static_cast<size_t>(width) * height * 4);
    }
    void row(const uint8_t* px, RowLayout layout) override {
        for (int x = 0; x < picture.width; ++x) {
            if (layout == RowLayout::RGB) {
                picture.rgba.insert(picture.rgba.end(), {px[x * 3], px[x * 3 + 1], px[x * 3 + 2], 255});
                continue;
            }
            const uint8_t* p = px + x * 4;
            const unsigned a = p[3];
            for (int k = 0; k < 3; ++k)
                picture.rgba.push_back(layout == RowLayout::StraightRGBA ? static_cast<uint8_t>((p[k] * a + 127) / 255) : p[k]);
            picture.rgba.push_back(p[3]);
        }
    }
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + i / 7);
    return v;
}

} // namespace

// The first bytes choose the format, from the whole file or just its start; a signature cut
// short, or one of another format, chooses none.
TEST(ImageLoader, FirstBytesChooseTheFormat) {
    std::vector<uint8_t> png = pngSignature();
    std::vector<uint8_t> pngFile = testimg::rgbaPNG(2, 2, std::vector<uint8_t>(16, 200));
    std::vector<uint8_t> jpegFile = testimg::makeJPEG(8, 8, 1, std::vector<uint8_t>(64, 90));
    struct Case {
        const char* name;
        std::vector<uint8_t> head;
        const ImageLoader* loader;
    };
    const Case cases[] = {
        {"PNG signature alone", png, &graphics::kPngLoader},
        {"whole PNG", pngFile, &graphics::kPngLoader},
        {"PNG signature one byte short", std::vector<uint8_t>(png.begin(), png.end() - 1), nullptr},
        {"PNG signature with its last byte wrong", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, 0}, nullptr},
        {"JPEG start of image and a marker", {0xFF, 0xD8, 0xFF}, &graphics::kJpegLoader},
        {"whole JPEG", jpegFile, &graphics::kJpegLoader},
        {"JPEG start of image without a marker", {0xFF, 0xD8}, nullptr},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, nullptr},
        {"nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphics::loaderFor(c.head), c.loader) << c.name;
        TempFile file(c.head);
        ASSERT_TRUE(file.f);
        std::fseek(file.f, 0, SEEK_END); // a file is sniffed from its start wherever it stands
        EXPECT_EQ(graphics::loaderForFile(file.f), c.loader) << c.name;
        EXPECT_EQ(std::ftell(file.f), 0) << c.name << ": left at its start";
    }
    EXPECT_EQ(graphics::loaderForFile(nullptr), nullptr);
}

// Each loader's rows, whichever reader and layout give them, are the picture its decode
// gives: PNG as photographs are saved (read without libpng), PNG of other layouts and
// interlaced (libpng), and JPEG.
TEST(ImageLoader, RowsOfEveryLoaderRebuildTheDecodedPicture) {
    const int w = 37, h = 23;
    std::vector<uint8_t> rgba = pattern(static_cast<size_t>(w) * h * 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"8-bit RGB", testimg::makePNG({w, h, PNG_COLOR_TYPE_RGB, 8, pattern(static_cast<size_t>(w) * h * 3)})},
        {"8-bit RGBA, translucent", testimg::rgbaPNG(w, h, rgba)},
        {"16-bit grey", testimg::makePNG({w, h, PNG_COLOR_TYPE_GRAY, 16, pattern(static_cast<size_t>(w) * h * 2)})},
        {"interlaced RGBA", testimg::makePNG({w, h, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}, true})},
        {"JPEG", testimg::makeJPEG(w, h, 3, pattern(static_cast<size_t>(w) * h * 3))},
    };
    for (const Case& c : cases) {
        const ImageLoader* loader = graphics::loaderFor(c.bytes);
        ASSERT_NE(loader, nullptr) << c.name;
        graphics::Decoded decoded;
        ASSERT_TRUE(loader->decode(c.bytes, nullptr, 0, decoded)) << c.name;
        TempFile file(c.bytes);
        ASSERT_TRUE(file.f);
        PictureSink sink;
        ASSERT_TRUE(loader->rows(file.f, sink)) << c.name;
        EXPECT_EQ(sink.begins, 1) << c.name;
        EXPECT_EQ(sink.picture.width, w) << c.name;
        EXPECT_EQ(sink.picture.height, h) << c.name;
        EXPECT_TRUE(sink.picture.rgba == decoded.rgba) << c.name;
    }
}

// A PNG laid out as a photograph but cut off inside its image data: the fast reader gives
// up, libpng starts over (the sink told to forget what it had) and refuses it too.
TEST(ImageLoader, TruncatedPhotoPngStartsOverAndFails) {
    std::vector<uint8_t> png = testimg::makePNG({64, 64, PNG_COLOR_TYPE_RGB, 8, pattern(64 * 64 * 3)});
    png.resize(png.size() * 2 / 3);
    TempFile file(png);
    ASSERT_TRUE(file.f);
    PictureSink sink;
    EXPECT_FALSE(graphics::kPngLoader.rows(file.f, sink));
    EXPECT_EQ(sink.begins, 2);
}
