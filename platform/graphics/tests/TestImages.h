#pragma once
// Small pictures made on the spot with libpng and libjpeg, so each case shows its own bytes.
#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <vector>

namespace testimg {

struct PngLayout {
    int width, height;
    int colorType;                       // PNG_COLOR_TYPE_*
    int depth;                           // 1, 2, 4, 8 or 16
    std::vector<uint8_t> rows;           // packed rows as libpng takes them
    std::vector<png_color> palette{};    // for PNG_COLOR_TYPE_PALETTE
    std::vector<uint8_t> paletteAlpha{}; // tRNS of a palette
    bool interlaced = false;             // Adam7
};

inline void onWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline std::vector<uint8_t> makePNG(const PngLayout& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, onWrite, nullptr);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.paletteAlpha.empty()) png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    size_t rowBytes = s.rows.size() / s.height;
    std::vector<png_bytep> rows(s.height);
    for (int y = 0; y < s.height; ++y) rows[y] = const_cast<uint8_t*>(s.rows.data()) + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Straight RGBA rows as an 8-bit RGBA PNG.
inline std::vector<uint8_t> rgbaPNG(int w, int h, const std::vector<uint8_t>& rgba) {
    return makePNG({w, h, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}});
}

// Grey (components 1) or RGB (3) samples as a JPEG; tune, when given, changes the
// encoder's settings (sampling, restart markers, tables, progression) before it starts.
inline std::vector<uint8_t> makeJPEG(int w, int h, int components, const std::vector<uint8_t>& samples, int quality = 95,
                                     const std::function<void(jpeg_compress_struct&)>& tune = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (tune) tune(c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + c.next_scanline * w * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

} // namespace testimg
