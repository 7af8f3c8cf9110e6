#include "platform/graphics/PngWriter.h"

#include <algorithm>
#include <csetjmp>

#include <png.h>

namespace graphics {

namespace {

// libpng reports errors by longjmp, so the frame that calls setjmp holds only plain
// pointers and every owned object lives in the caller's frame.

void pngQuiet(png_structp, png_const_charp) {}
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void pngFlush(png_structp) {}

bool pngEncode(png_structp png, png_infop info, int width, int height, std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> encodePNG(const uint8_t* rgba, int width, int height, size_t stride) {
    if (!rgba || width <= 0 || height <= 0 || stride < static_cast<size_t>(width) * 4) return {};
    std::vector<uint8_t> straight(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rgba + static_cast<size_t>(y) * stride;
        uint8_t* d = straight.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            unsigned a = s[3];
            d[3] = static_cast<uint8_t>(a);
            for (int k = 0; k < 3; ++k) d[k] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (s[k] * 255u + a / 2) / a));
        }
    }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = straight.data() + static_cast<size_t>(y) * width * 4;
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &out, pngWrite, pngFlush);
        ok = pngEncode(png, info, width, height, &rows);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return {};
    return out;
}

} // namespace graphics
