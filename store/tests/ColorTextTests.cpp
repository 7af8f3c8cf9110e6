#include "store/ColorText.h"
#include "store/PixelSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace store;

TEST(HexColor, ParsesOnlySixHexDigits) {
    struct Case {
        std::string_view text;
        std::optional<Rgb8> want;
    };
    const Case cases[] = {
        {"FFFFFF", Rgb8{255, 255, 255}},
        {"fff000", Rgb8{255, 240, 0}},
        {"FfF000", Rgb8{255, 240, 0}},
        {"000000", Rgb8{0, 0, 0}},
        {"7f7F7f", Rgb8{127, 127, 127}},
        {"a1B2c3", Rgb8{0xa1, 0xb2, 0xc3}},
        {"#fff00", std::nullopt},
        {"0xfff0", std::nullopt},
        {"fff0", std::nullopt},
        {"fff000\n", std::nullopt},
        {"fff0000", std::nullopt},
        {"fff00g", std::nullopt},
        {"fff 00", std::nullopt},
        {" fff00", std::nullopt},
        {"", std::nullopt},
        {std::string_view("ff\0f00", 6), std::nullopt},
        // Bytes above 0x7f must not index the digit table as negative chars.
        {"ff\xff"
         "f00",
         std::nullopt},
        {"\xc6\x92"
         "ff00",
         std::nullopt},
        {":@`G[{", std::nullopt}, // the neighbours of the digit ranges
        {"/9AFaf", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHexColor(c.text), c.want) << '"' << c.text << '"';
}

TEST(HexColor, FormatsLowerCaseAndRoundTripsEveryPairValue) {
    EXPECT_EQ(formatHexColor({255, 240, 0}), "fff000");
    EXPECT_EQ(formatHexColor({0, 10, 171}), "000aab");
    for (int v = 0; v < 256; ++v) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", v);
        for (int pos = 0; pos < 3; ++pos) {
            std::string text = "1e2d3c";
            // One pair changes while the other two keep distinct values, so swapped channels show
            // up. With v = 171 and pos = 1 the text becomes "1eAB3c".
            text.replace(2 * pos, 2, digits);
            std::optional<Rgb8> c = parseHexColor(text);
            ASSERT_TRUE(c) << text;
            // Parsing accepts upper case but formatting writes lower case, so the expected text is
            // lowered first. The cast matters because tolower is undefined for negative char
            // values.
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(formatHexColor(*c), text);
        }
    }
}

TEST(HexColor, ComponentsTruncateTowardZeroAndStayInRange) {
    struct Case {
        double component;
        uint8_t want;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 255},
        {0.5, 127},
        {0.99999, 254},
        {1.0 / 255, 1},
        {240.0 / 255, 240},
        {254.9999 / 255, 254},
        // Out of range components would print more or fewer than two digits.
        {1.5, 255},
        {-0.25, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 255},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(byteFromComponent(c.component), c.want) << c.component;
    for (int v = 0; v < 256; ++v) EXPECT_EQ(byteFromComponent(componentFromByte(v)), v);
}

TEST(AlphaText, ReadsTheLongestDecimalPrefix) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string_view text;
        float want;
        size_t length;
    };
    const Case cases[] = {
        {"0.6", 0.6f, 3},
        {"1.0", 1.0f, 3},
        {"1.5", 1.5f, 3},
        {"  0.25abc", 0.25f, 6},
        {"\t\n\v\f\r 2", 2.0f, 7},
        {"abc", 0.0f, 0},
        {"", 0.0f, 0},
        {"-0.5", -0.5f, 4},
        {"+.5", 0.5f, 3},
        {".5", 0.5f, 2},
        {"5.", 5.0f, 2},
        {"5.e1", 50.0f, 4},
        {".", 0.0f, 0},
        {"-", 0.0f, 0},
        {"+-1", 0.0f, 0},
        {"- 1", 0.0f, 0},
        {"1.2.3", 1.2f, 3},
        {"1,5", 1.0f, 1},
        {"1e", 1.0f, 1},
        {"1e+", 1.0f, 1},
        {"1e-2", 0.01f, 4},
        {"1E2x", 100.0f, 3},
        {"1e5.5", 1e5f, 3},
        {".e1", 0.0f, 0},
        // Forms the C library reads beyond the grammar.
        {"inf", 0.0f, 0},
        {"-infinity", 0.0f, 0},
        {"nan", 0.0f, 0},
        {"NAN(123)", 0.0f, 0},
        {"0x1p3", 0.0f, 1},
        {"0X10", 0.0f, 1},
        {"\xa0"
         "1",
         0.0f, 0}, // no-break space is not white space here
        // Single precision, rounded once: through double this gives 1.0.
        {"1.00000005960464477539062500001", 1.00000012f, 31},
        {"0.1000000000000000055511151231257827", 0.1f, 36},
        // Out of range, also with exponents too long for any integer type.
        {"1e39", inf, 4},
        {"-1e39", -inf, 5},
        {"1e99999999999999999999", inf, 22},
        {"1e-50", 0.0f, 5},
        {"1e-99999999999999999999", 0.0f, 23},
        {"0e99999", 0.0f, 7},
        {"0.0000000000000000000000000000000000000000000000000001e60", 1e8f, 57},
        {"1e-45", 1e-45f, 5},
    };
    for (const Case& c : cases) {
        float got = alphaFromText(c.text);
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << '"' << c.text << "\" gave " << got;
        EXPECT_EQ(alphaPrefixLength(c.text), c.length) << '"' << c.text << '"';
    }
    float negZero = alphaFromText("-0");
    EXPECT_TRUE(negZero == 0.0f && std::signbit(negZero));
}

namespace {
RgbSums naiveSums(const std::vector<uint8_t>& px, size_t n) {
    RgbSums s;
    for (size_t i = 0; i < n; ++i) {
        s.r += px[4 * i];
        s.g += px[4 * i + 1];
        s.b += px[4 * i + 2];
    }
    return s;
}
} // namespace

TEST(PixelSums, MatchesAPlainLoopAcrossBlockBoundaries) {
    std::mt19937 rng(7);
    // The counts lie on and around multiples of 256, where code that works in blocks passes from
    // one block to the next or to a remainder.
    for (size_t n : {0u, 1u, 3u, 255u, 256u, 257u, 511u, 1000u, 3600u, 4099u}) {
        // One extra pixel of random bytes follows the n counted ones, so reading a pixel too many
        // changes the sums. It also keeps the buffer non-empty for n = 0.
        std::vector<uint8_t> px(4 * n + 4);
        for (auto& b : px) b = static_cast<uint8_t>(rng());
        EXPECT_EQ(sumRGB(px.data(), n), naiveSums(px, n)) << n;
        // Starting off a 4-byte boundary reads the same.
        std::vector<uint8_t> shifted(px.size() + 1);
        std::copy(px.begin(), px.end(), shifted.begin() + 1);
        EXPECT_EQ(sumRGB(shifted.data() + 1, n), naiveSums(px, n)) << n;
    }
    EXPECT_EQ(sumRGB(nullptr, 10), RgbSums{});
}

// Rows padded to a stride that is not a whole number of pixels: the padding,
// filled with 255 here, never reaches a sum.
TEST(PixelSums, RowsSkipTheirPadding) {
    std::mt19937 rng(11);
    struct Case {
        size_t width, rows, stride;
    };
    for (const Case c : {Case{60, 60, 242}, Case{1, 1, 6}, Case{300, 7, 1203}, Case{5, 4, 20}, Case{0, 3, 2}, Case{4, 0, 18}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.rows << " stride " << c.stride);
        std::vector<uint8_t> bitmap(c.stride * c.rows, 255);
        std::vector<uint8_t> pixels;
        for (size_t y = 0; y < c.rows; ++y)
            for (size_t x = 0; x < c.width * 4; ++x) {
                auto v = static_cast<uint8_t>(rng());
                bitmap[y * c.stride + x] = v;
                pixels.push_back(v);
            }
        EXPECT_EQ(sumRGBRows(bitmap.data(), c.width, c.rows, c.stride), naiveSums(pixels, c.width * c.rows));
    }
    EXPECT_EQ(sumRGBRows(nullptr, 2, 2, 8), RgbSums{});
}

TEST(PixelSums, SaturatedChannelsNeitherCarryNorTakeInAlpha) {
    // Every byte 255: a field that overflowed would leak into its neighbour.
    const size_t n = 1 << 20;
    std::vector<uint8_t> px(4 * n, 255);
    EXPECT_EQ(sumRGB(px.data(), n), (RgbSums{255ull * n, 255ull * n, 255ull * n}));
    for (size_t i = 0; i < n; ++i) {
        px[4 * i + 1] = 0;
        px[4 * i + 2] = 0;
    }
    EXPECT_EQ(sumRGB(px.data(), n), (RgbSums{255ull * n, 0, 0}));
}

TEST(PixelSums, MeanTruncates) {
    // 12750 / 100 = 127.5 gives 127; below, 299 / 100 gives 2 and 199 / 100 gives 1. A count of
    // zero gives black instead of dividing by it.
    EXPECT_EQ(meanOf({50 * 255, 0, 0}, 100), (Rgb8{127, 0, 0}));
    EXPECT_EQ(meanOf({299, 200, 199}, 100), (Rgb8{2, 2, 1}));
    EXPECT_EQ(meanOf({5, 5, 5}, 0), Rgb8{});
}
