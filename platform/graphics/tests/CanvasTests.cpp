#include "platform/graphics/Canvas.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>

using objc::Strong;

namespace {

uint8_t alphaOf(uint32_t p) { return p & 0xff; }
uint8_t redOf(uint32_t p) { return p >> 24; }

// Pixels with any ink in the column range [x0, x1).
int inked(const Canvas& c, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < c.pixelHeight(); ++y)
        for (int x = x0; x < x1; ++x) n += alphaOf(c.pixelAt(x, y)) > 0;
    return n;
}

} // namespace

TEST(Canvas, SolidRectangleWrittenToPngHasExpectedPixels) {
    Canvas c(20, 10); // 40 × 20 pixels at scale 2
    ASSERT_EQ(c.pixelWidth(), 40);
    ASSERT_EQ(c.pixelHeight(), 20);
    c.fillRect(CGRectMake(5, 2, 10, 4), UIColor::colorWithRed(1, 0.5, 0, 1));
    std::string path = (std::filesystem::temp_directory_path() / ("canvas_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(c.writePNG(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    Strong<UIImage> im = UIImage::imageWithBytes(bytes);
    ASSERT_TRUE(im);
    ASSERT_EQ(im->pixelWidth(), 40);
    ASSERT_EQ(im->pixelHeight(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t* p = im->data() + (y * 40 + x) * 4;
            bool inside = x >= 10 && x < 30 && y >= 4 && y < 12;
            std::vector<int> want = inside ? std::vector<int>{255, 128, 0, 255} : std::vector<int>{0, 0, 0, 0};
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), want) << x << "," << y;
        }
    EXPECT_EQ(c.pixelAt(10, 4), 0xff8000ffu);
    EXPECT_EQ(c.pixelAt(40, 0), 0u);
    EXPECT_FALSE(c.writePNG("/nonexistent-folder/x.png"));
}

TEST(Canvas, TransformClipLayerOpacityAndStraightPixels) {
    Canvas c(10, 10, 1);
    c.save();
    c.translate(5, 0);
    c.clipRect(CGRectMake(0, 0, 2, 10));
    c.fillRect(CGRectMake(-5, 0, 20, 10), UIColor::blueColor());
    c.restore();
    EXPECT_EQ(c.pixelAt(4, 5), 0u);
    EXPECT_EQ(c.pixelAt(5, 5), 0x0000ffffu);
    EXPECT_EQ(c.pixelAt(7, 5), 0u);

    // Two overlapping opaque fills in a layer at 0.5: one uniform half-transparent result,
    // not the darker overlap that drawing each at 0.5 would give.
    c.clear();
    c.beginLayer();
    c.fillRect(CGRectMake(0, 0, 6, 10), UIColor::redColor());
    c.fillRect(CGRectMake(4, 0, 6, 10), UIColor::redColor());
    c.endLayer(0.5);
    EXPECT_EQ(c.pixelAt(2, 2), c.pixelAt(5, 2));
    EXPECT_NEAR(alphaOf(c.pixelAt(5, 2)), 128, 1);
    EXPECT_EQ(redOf(c.pixelAt(5, 2)), 255); // unpremultiplied back to full red

    c.clear();
    c.fillRoundedRect(CGRectMake(0, 0, 10, 10), 5, UIColor::greenColor());
    EXPECT_EQ(c.pixelAt(0, 0), 0u); // the corner is cut
    EXPECT_EQ(c.pixelAt(5, 5), 0x00ff00ffu);

    c.clear();
    Path tri;
    tri.moveTo({0, 0}).lineTo({10, 0}).lineTo({0, 10}).close();
    c.fillPath(tri, UIColor::redColor());
    EXPECT_EQ(c.pixelAt(1, 1), 0xff0000ffu);
    EXPECT_EQ(c.pixelAt(8, 8), 0u);
    c.fillRect(CGRectMake(0, 0, 10, 10), nullptr); // no colour draws nothing
    EXPECT_EQ(c.pixelAt(8, 8), 0u);
}

TEST(Canvas, ImagesScaleAndPatternsRepeat) {
    // A 2×2 @2x image (1×1 point): red, green / blue, white.
    Strong<UIImage> im = UIImage::imageWithPixels(2, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Canvas c(10, 10, 2);
    c.drawImage(im, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(c.pixelAt(2, 2), 0xff0000ffu);
    EXPECT_EQ(c.pixelAt(17, 2), 0x00ff00ffu);
    EXPECT_EQ(c.pixelAt(2, 17), 0x0000ffffu);
    EXPECT_EQ(c.pixelAt(17, 17), 0xffffffffu);
    c.clear();
    c.drawImage(im, CGRectMake(0, 0, 10, 10), 0.5);
    EXPECT_NEAR(alphaOf(c.pixelAt(2, 2)), 128, 1);

    // The pattern repeats every point (2 pixels) from the origin.
    c.clear();
    c.fillRect(CGRectMake(0, 0, 10, 10), UIColor::colorWithPatternImage(im));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(c.pixelAt(4 * k, 0), 0xff0000ffu);
        EXPECT_EQ(c.pixelAt(4 * k + 3, 3), 0xffffffffu);
    }
    Strong<UIImage> snap = c.snapshot();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->scale(), 2);
    EXPECT_EQ(snap->size(), CGSizeMake(10, 10));
    EXPECT_EQ(snap->data()[0], 255);
    EXPECT_EQ(snap->data()[3], 255);
}

// A picture shrunk onto whole device pixels comes from its kept shrunk copy: the
// pixels are exactly those of filtering it in place, at any alpha, over what is
// there already, for the size asked for now and after another size was asked for.
TEST(Canvas, ShrunkPicturesFromTheKeptCopyAreThoseOfADirectDraw) {
    std::vector<uint8_t> px(120 * 90 * 4);
    uint32_t x = 7;
    for (size_t i = 0; i < px.size(); i += 4) {
        x = x * 1103515245u + 12345u;
        const uint8_t a = static_cast<uint8_t>(x >> 24);
        for (int k = 0; k < 3; ++k) px[i + k] = static_cast<uint8_t>(((x >> (8 * k)) & 0xff) * a / 255);
        px[i + 3] = a;
    }
    Strong<UIImage> im = UIImage::imageWithPixels(120, 90, 2, std::move(px));
    struct Case {
        CGRect dest;
        double alpha;
    };
    for (const Case& c : {Case{CGRectMake(3, 4, 29, 29), 1.0}, Case{CGRectMake(10.5, 0, 20, 15), 0.6},
                          Case{CGRectMake(3, 4, 29, 29), 0.3}, Case{CGRectMake(0, 0, 59.5, 44.5), 1.0}}) {
        Canvas canvas(80, 60, 2);
        canvas.fillRect(CGRectMake(0, 0, 80, 60), UIColor::colorWithRed(0.2, 0.4, 0.6, 0.5));
        canvas.drawImage(im, c.dest, c.alpha);

        cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvas.pixelWidth(), canvas.pixelHeight());
        cairo_t* cr = cairo_create(ref);
        cairo_scale(cr, 2, 2);
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
        cairo_rectangle(cr, 0, 0, 80, 60);
        cairo_fill(cr);
        cairo_translate(cr, c.dest.origin.x, c.dest.origin.y);
        cairo_scale(cr, c.dest.size.width / 120, c.dest.size.height / 90);
        cairo_set_source_surface(cr, im->cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, 120, 90);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, c.alpha);
        cairo_destroy(cr);
        cairo_surface_flush(ref);

        const uint8_t* got = canvas.pixels();
        const uint8_t* want = cairo_image_surface_get_data(ref);
        const int stride = cairo_image_surface_get_stride(ref);
        int differing = 0;
        for (int row = 0; row < canvas.pixelHeight(); ++row)
            differing += std::memcmp(got + row * stride, want + row * stride, static_cast<size_t>(canvas.pixelWidth()) * 4) != 0;
        EXPECT_EQ(differing, 0) << c.dest.origin.x << "," << c.dest.origin.y << " " << c.dest.size.width << " alpha " << c.alpha;
        cairo_surface_destroy(ref);
    }
}

TEST(Canvas, TextMeasuresAndDrawsWithRunColors) {
    Strong<UIFont> font = UIFont::systemFontOfSize(16);
    CGSize one = Canvas::measureText("Parlume", font, 0);
    CGSize two = Canvas::measureText("Parlume Parlume", font, 0);
    EXPECT_GT(one.width, 30);
    EXPECT_GT(two.width, one.width * 1.8);
    EXPECT_NEAR(one.height, two.height, 0.01);
    EXPECT_GT(Canvas::measureText("Parlume", UIFont::boldSystemFontOfSize(16), 0).width, one.width);
    // Wrapping in a narrow width makes more lines, at most the given number.
    CGSize wrapped = Canvas::measureText("one two three four five six", font, 60);
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GT(wrapped.height, one.height * 2.5);
    EXPECT_NEAR(Canvas::measureText("one two three four five six", font, 60, 2).height, one.height * 2, 2);

    Canvas c(200, 30);
    c.drawText("Parlume", font, UIColor::whiteColor(), CGRectMake(0, 0, 200, 30), TextAlignment::Right);
    EXPECT_EQ(inked(c, 0, 200), 0); // right-aligned: the left half stays empty
    EXPECT_GT(inked(c, 200, 400), 50);

    // "AAAA" in the base colour, "BBBB" in a red run.
    c.clear();
    std::string text = "AAAA BBBB";
    c.drawAttributedText(text, {{5, 4, UIColor::redColor()}}, font, UIColor::blueColor(), CGRectMake(0, 0, 200, 30),
                         TextAlignment::Left);
    int red = 0, blue = 0;
    for (int y = 0; y < c.pixelHeight(); ++y)
        for (int x = 0; x < c.pixelWidth(); ++x) {
            uint32_t p = c.pixelAt(x, y);
            if (alphaOf(p) < 200) continue;
            if (redOf(p) > 200 && ((p >> 8) & 0xff) < 50) red += x > 80;
            if ((p >> 8 & 0xff) > 200 && redOf(p) < 50) blue += x < 100;
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(blue, 30);
}

// Texts of any length lay out in lines that fill the width: a word longer than many lines
// breaks where its characters fill them, a text of a few lines leaves out what they cannot
// show, and carets and colour runs keep their places in the text as given.
TEST(Canvas, LongTextsWrapFillingTheirLines) {
    Strong<UIFont> font = UIFont::systemFontOfSize(16);
    const double width = 200;
    double line = Canvas::measureText("X", font, 0, 1).height;
    double charWidth = Canvas::measureText("MMMMMMMMMM", font, 0, 1).width / 10;
    struct Case {
        std::string text;
        int lines;
    };
    auto words = [](size_t n) {
        std::string s;
        while (s.size() < n) s += "lorem ipsum ";
        return s;
    };
    const Case cases[] = {
        {std::string(3000, 'M'), 0},
        {"short " + std::string(3000, 'M') + " tail", 0},
        {std::string(2000, 'M') + "\n" + std::string(500, 'M'), 0},
        {std::string(2000000, 'M'), 3},
        {words(2000000), 2},
    };
    for (const auto& c : cases) {
        CGSize size = Canvas::measureText(c.text, font, width, c.lines);
        EXPECT_LE(size.width, width) << c.text.size();
        long lines = std::lround(size.height / line);
        if (c.lines > 0) {
            EXPECT_EQ(lines, c.lines) << c.text.size();
            continue;
        }
        // As many lines as the characters need at the width, give or take one a paragraph.
        double perLine = std::floor(width / charWidth);
        double expected = 0;
        size_t start = 0;
        for (size_t nl = c.text.find('\n');; nl = c.text.find('\n', start)) {
            size_t end = nl == std::string::npos ? c.text.size() : nl;
            expected += std::ceil(static_cast<double>(end - start) / perLine);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        EXPECT_NEAR(static_cast<double>(lines), expected, 2.0 + expected * 0.02) << c.text.size();
        // The caret after the last character stands on the last line, right of its text.
        CGRect caret = Canvas::caretRect(c.text, font, width, TextAlignment::Left, 0, c.text.size());
        EXPECT_NEAR(caret.origin.y, size.height - line, line / 2) << c.text.size();
        EXPECT_GT(caret.origin.x, 0) << c.text.size();
    }

    // A colour run over the second half of a long word colours the lower lines only.
    Strong<UIFont> small = UIFont::systemFontOfSize(8);
    Canvas canvas(static_cast<int>(width), 200, 1);
    std::string word(300, 'M');
    canvas.drawAttributedText(word, {{150, 150, UIColor::redColor()}}, small, UIColor::blueColor(), CGRectMake(0, 0, width, 200),
                              TextAlignment::Left, 0, true);
    int topRed = 0, topBlue = 0, bottomRed = 0, bottomBlue = 0;
    line = Canvas::measureText("X", small, 0, 1).height;
    double half = Canvas::measureText(word, small, width, 0).height / 2;
    for (int y = 0; y < canvas.pixelHeight(); ++y)
        for (int x = 0; x < canvas.pixelWidth(); ++x) {
            uint32_t p = canvas.pixelAt(x, y);
            if (alphaOf(p) < 200) continue;
            bool red = redOf(p) > 200 && ((p >> 8) & 0xff)<50, blue = ((p >> 8) & 0xff)> 200 && redOf(p) < 50;
            bool top = y < half - line;
            bool bottom = y > half + line;
            topRed += top && red;
            topBlue += top && blue;
            bottomRed += bottom && red;
            bottomBlue += bottom && blue;
        }
    EXPECT_EQ(topRed, 0);
    EXPECT_EQ(bottomBlue, 0);
    EXPECT_GT(topBlue, 100);
    EXPECT_GT(bottomRed, 100);
}

TEST(Canvas, BlurRectStaysInsideAndShadowSpreads) {
    Canvas c(40, 20, 1);
    c.fillRect(CGRectMake(0, 0, 20, 20), UIColor::whiteColor());
    c.fillRect(CGRectMake(20, 0, 20, 20), UIColor::blackColor());
    c.blurRect(CGRectMake(10, 0, 20, 20), 4);
    EXPECT_EQ(c.pixelAt(9, 10), 0xffffffffu); // outside the rect: untouched
    EXPECT_EQ(c.pixelAt(30, 10), 0x000000ffu);
    uint32_t left = c.pixelAt(19, 10), right = c.pixelAt(20, 10);
    EXPECT_LT(redOf(left), 255);
    EXPECT_GT(redOf(right), 0);
    EXPECT_GT(redOf(left), redOf(right));

    Canvas s(60, 60, 1);
    s.drawShadow(CGRectMake(20, 20, 20, 20), 0, UIColor::blackColor(), 0.8, CGSizeMake(0, 5), 6);
    EXPECT_NEAR(alphaOf(s.pixelAt(30, 32)), 204, 3); // the middle at full opacity
    uint8_t near = alphaOf(s.pixelAt(30, 46)), far = alphaOf(s.pixelAt(30, 51));
    EXPECT_GT(near, far); // fading below the moved shape
    EXPECT_GT(near, 0);
    EXPECT_LT(alphaOf(s.pixelAt(30, 21)), alphaOf(s.pixelAt(30, 32))); // moved down: thinner above
    EXPECT_EQ(s.pixelAt(2, 2), 0u);
    Canvas sharp(20, 20, 1);
    sharp.drawShadow(CGRectMake(5, 5, 10, 10), 0, UIColor::blackColor(), 1, CGSizeMake(0, 0), 0);
    EXPECT_EQ(sharp.pixelAt(5, 5), 0x000000ffu);
    EXPECT_EQ(sharp.pixelAt(4, 5), 0u);
}

// Large shadows come from a cache: the same edge as a freshly blurred small one, the
// same picture wherever the shape moves, and their own for another colour.
TEST(Canvas, LargeShadowsAreTheSameFromTheCacheWhereverTheyMove) {
    Canvas small(100, 100, 1);
    small.drawShadow(CGRectMake(20, 20, 60, 60), 0, UIColor::blackColor(), 1, CGSizeMake(0, 0), 4);
    Canvas large(360, 340, 1);
    large.drawShadow(CGRectMake(20, 20, 300, 300), 0, UIColor::blackColor(), 1, CGSizeMake(0, 0), 4);
    for (int dx = -12; dx <= 12; ++dx) EXPECT_EQ(alphaOf(small.pixelAt(20 + dx, 50)), alphaOf(large.pixelAt(20 + dx, 170))) << dx;
    EXPECT_EQ(alphaOf(large.pixelAt(170, 170)), 255);
    EXPECT_EQ(large.pixelAt(2, 2), 0u);

    Canvas moved(360, 340, 1);
    moved.drawShadow(CGRectMake(30, 20, 300, 300), 0, UIColor::blackColor(), 0.5, CGSizeMake(0, 0), 4);
    for (int dx = -12; dx <= 12; ++dx)
        EXPECT_NEAR(alphaOf(moved.pixelAt(30 + dx, 170)), alphaOf(large.pixelAt(20 + dx, 170)) / 2.0, 1) << dx;

    Canvas red(360, 340, 1);
    red.drawShadow(CGRectMake(20, 20, 300, 300), 0, UIColor::redColor(), 1, CGSizeMake(0, 0), 4);
    EXPECT_EQ(red.pixelAt(170, 170), 0xff0000ffu);
}

// Fontconfig keeps its configuration and font caches for the life of the process and
// frees none of it at exit; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
