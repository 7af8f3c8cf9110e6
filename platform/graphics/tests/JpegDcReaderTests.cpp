#include "platform/graphics/JpegDcReader.h"

#include "platform/graphics/ImageCodec.h"

#include "TestImages.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// How a test picture is encoded.
struct Encoding {
    int components = 3;           // 1 grey, 3 colour
    int lumaH = 2, lumaV = 2;     // the first component's sampling (chroma 1 × 1)
    unsigned restartInterval = 0; // MCUs between restart markers
    bool optimizedTables = false; // Huffman tables made for the picture (longer codes)
    bool progressive = false;
    bool adobeMarker = false;
    int quality = 92;
};

// Smooth colour with fine texture: the AC codes are many and of every length, and each
// block's mean is far from its neighbours' only where the gradient says so.
std::vector<uint8_t> texture(int w, int h, int components) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * components);
    uint32_t seed = 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < components; ++k) {
                seed = seed * 1103515245u + 12345u;
                const int base = k == 0 ? x * 200 / w : k == 1 ? y * 200 / h : (x + y) * 100 / (w + h) + 60;
                px[(static_cast<size_t>(y) * w + x) * components + k] =
                    static_cast<uint8_t>(std::clamp(base + static_cast<int>(seed >> 28) - 8, 0, 255));
            }
    return px;
}

std::vector<uint8_t> encode(int w, int h, const Encoding& e) {
    return testimg::makeJPEG(w, h, e.components, texture(w, h, e.components), e.quality, [&](jpeg_compress_struct& c) {
        c.comp_info[0].h_samp_factor = e.lumaH;
        c.comp_info[0].v_samp_factor = e.lumaV;
        c.restart_interval = e.restartInterval;
        c.optimize_coding = e.optimizedTables ? TRUE : FALSE;
        c.write_Adobe_marker = e.adobeMarker ? TRUE : FALSE;
        if (e.progressive) jpeg_simple_progression(&c);
    });
}

// The JPEG library's own decoding at an eighth, RGBA, as the reduced decoding asks for it.
graphics::Decoded libraryEighth(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = 8;
    d.out_color_space = JCS_EXT_RGBA;
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d);
    graphics::Decoded out;
    out.width = static_cast<int>(d.output_width);
    out.height = static_cast<int>(d.output_height);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.rgba.data() + static_cast<size_t>(d.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

int largestDifference(const graphics::Decoded& a, const graphics::Decoded& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

} // namespace

// Every layout the reader takes gives the JPEG library's eighth: the same size, and the
// same samples up to the detail the library's 2 × 2 chroma blocks keep and a block mean
// does not.
TEST(JpegDcReader, AgreesWithTheLibraryAtAnEighth) {
    struct Case {
        const char* name;
        int w, h;
        Encoding e;
        int tolerance;
    };
    const Case cases[] = {
        {"4:2:0, sizes no multiple of 16", 1001, 777, {}, 6},
        {"4:4:4", 640, 480, {3, 1, 1}, 0},
        {"4:2:2", 500, 333, {3, 2, 1}, 0},
        {"grey", 723, 401, {1, 1, 1}, 0},
        {"restart markers every 7 MCUs", 800, 600, {3, 2, 2, 7}, 6},
        {"optimised tables, codes and coefficients past one lookup", 900, 700, {3, 2, 2, 0, true, false, false, 100}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> jpeg = encode(c.w, c.h, c.e);
        graphics::Decoded mine;
        ASSERT_TRUE(graphics::JpegDcReader::decode(jpeg, nullptr, 1, mine));
        graphics::Decoded library = libraryEighth(jpeg);
        ASSERT_EQ(mine.width, library.width);
        ASSERT_EQ(mine.height, library.height);
        ASSERT_EQ(mine.rgba.size(), static_cast<size_t>(mine.width) * mine.height * 4);
        EXPECT_LE(largestDifference(mine, library), c.tolerance);

        // Read from a file as it goes: the same.
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        std::fwrite(jpeg.data(), 1, jpeg.size(), f);
        std::rewind(f);
        graphics::Decoded fromFile;
        EXPECT_TRUE(graphics::JpegDcReader::decode({}, f, 1, fromFile));
        std::fclose(f);
        EXPECT_EQ(fromFile.rgba, mine.rgba);
    }
}

// What the reader does not take goes to the library, and reduced decoding still gives the
// library's picture: progressive files, an Adobe marker, a file cut short, a shorter side
// under what is asked, damaged entropy data.
TEST(JpegDcReader, LeavesOtherFilesToTheLibrary) {
    Encoding progressive;
    progressive.progressive = true;
    Encoding adobe;
    adobe.adobeMarker = true;
    std::vector<uint8_t> whole = encode(640, 480, {});
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    std::vector<uint8_t> damaged = whole;
    for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i) damaged[i] = 0xFF; // a run of fill bytes: a marker
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int minSide;
    };
    const Case cases[] = {
        {"progressive", encode(640, 480, progressive), 1},
        {"Adobe marker", encode(640, 480, adobe), 1},
        {"cut short", cut, 1},
        {"an eighth too small", whole, 61},
        {"damaged", damaged, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics::Decoded mine;
        EXPECT_FALSE(graphics::JpegDcReader::decode(c.bytes, nullptr, c.minSide, mine));
        EXPECT_TRUE(mine.rgba.empty());
    }
    // Through decodeReduced the progressive and the cut files decode as the library has them.
    for (const std::vector<uint8_t>* bytes : std::vector<const std::vector<uint8_t>*>{&cases[0].bytes, &cut}) {
        graphics::Decoded reduced;
        ASSERT_TRUE(graphics::decodeReduced(*bytes, 1, reduced));
        graphics::Decoded library = libraryEighth(*bytes);
        EXPECT_EQ(reduced.width, library.width);
        EXPECT_EQ(reduced.height, library.height);
    }
}

namespace {

// The bytes with an application segment of n bytes after the start marker: everything
// after it moves by n + 4, the entropy-coded data too.
std::vector<uint8_t> withSegment(const std::vector<uint8_t>& jpeg, size_t n) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xEF, static_cast<uint8_t>((n + 2) >> 8), static_cast<uint8_t>(n + 2)});
    out.insert(out.end(), n, 0x55);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

graphics::Decoded fromFile(const std::vector<uint8_t>& bytes, bool* ok) {
    graphics::Decoded out;
    std::FILE* f = std::tmpfile();
    *ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!*ok) return out;
    std::rewind(f);
    *ok = graphics::JpegDcReader::decode({}, f, 1, out);
    std::fclose(f);
    return out;
}

} // namespace

// A file is read a buffer at a time: wherever the buffers' ends fall in the entropy-coded
// data (on a stuffed 0xFF, in a restart marker, within the eight bytes a refill takes at
// once), the picture is the one decoded from bytes in hand.
TEST(JpegDcReader, BufferEndsAnywhereInTheDataChangeNothing) {
    Encoding restarts;
    restarts.restartInterval = 3;
    for (const Encoding& e : {Encoding{}, restarts}) {
        const std::vector<uint8_t> jpeg = encode(1400, 1000, e);
        ASSERT_GT(jpeg.size(), 3u * 65536); // several buffers
        graphics::Decoded whole;
        ASSERT_TRUE(graphics::JpegDcReader::decode(jpeg, nullptr, 1, whole));
        for (size_t shift : {0, 1, 2, 3, 5, 7, 8, 13, 100, 4093}) {
            SCOPED_TRACE(shift);
            const std::vector<uint8_t> moved = withSegment(jpeg, shift);
            graphics::Decoded inHand;
            ASSERT_TRUE(graphics::JpegDcReader::decode(moved, nullptr, 1, inHand));
            EXPECT_EQ(inHand.rgba, whole.rgba);
            bool ok = false;
            graphics::Decoded read = fromFile(moved, &ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(read.rgba, whole.rgba);
        }
    }
}
