#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegDcReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#ifndef PARLUME_MAX_IMAGE_PIXELS
#define PARLUME_MAX_IMAGE_PIXELS 67108864
#endif
#ifndef PARLUME_MAX_IMAGE_BYTES
#define PARLUME_MAX_IMAGE_BYTES 33554432
#endif

namespace graphics {

size_t maxPixels() { return static_cast<size_t>(PARLUME_MAX_IMAGE_PIXELS); }
size_t maxBytes() { return static_cast<size_t>(PARLUME_MAX_IMAGE_BYTES); }

namespace {

bool sizeAccepted(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= 0x7fffffff && h <= 0x7fffffff && w * h <= maxPixels(); }

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<uint8_t>((rgba[i + k] * a + 127) / 255);
    }
}

// ---- PNG reading: libpng reports errors by longjmp, so the frame that calls setjmp
// holds only plain pointers and every owned object lives in the caller's frame.

struct PngReader {
    std::span<const uint8_t> bytes; // the whole file
    size_t pos = 0;                 // next byte to hand to libpng
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (n > r->bytes.size() - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->bytes.data() + r->pos, n);
    r->pos += n;
}

void pngQuiet(png_structp, png_const_charp) {}

void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Sets the transforms that turn any PNG into 8-bit RGBA rows; false when the size is refused.
// Runs inside the caller's setjmp frame.
bool pngPrepare(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h, int* passes) {
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    if (!sizeAccepted(*w, *h)) return false;
    int colorType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(*w) * 4;
}

// Reads every row of a prepared picture into out, straight RGBA; its caller holds the setjmp.
void pngReadWhole(png_structp png, png_uint_32 w, png_uint_32 h, Decoded* out, std::vector<png_bytep>* rows) {
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->rgba.resize(static_cast<size_t>(w) * h * 4);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = out->rgba.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
}

bool pngDecode(png_structp png, png_infop info, Decoded* out, std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 w = 0, h = 0;
    int passes = 1;
    if (!pngPrepare(png, info, &w, &h, &passes)) return false;
    pngReadWhole(png, w, h, out, rows);
    return true;
}

// Adds one row of premultiplied RGBA to the sums of its blocks of factor pixels (four
// sums a block). A block's part of a row fits 32 bits (factor * 255 < 2^32: the factor is
// at most the shorter side, far below 2^24 within the pixel limit), so the additions run
// in registers and only the totals go to memory.
void addRowToBlocks(const uint8_t* px, size_t width, size_t factor, uint64_t* sums) {
    for (size_t x0 = 0; x0 < width; x0 += factor, sums += 4) {
        const size_t x1 = std::min(width, x0 + factor);
        uint32_t r = 0, g = 0, b = 0, a = 0;
        for (const uint8_t* p = px + x0 * 4; p != px + x1 * 4; p += 4) r += p[0], g += p[1], b += p[2], a += p[3];
        sums[0] += r, sums[1] += g, sums[2] += b, sums[3] += a;
    }
}

// One output row of block means from the sums of bandRows rows (partial blocks at the
// right edge average what they hold); the sums are cleared for the next band.
void writeBlockMeans(uint64_t* sums, size_t width, size_t factor, uint64_t bandRows, uint8_t* dst) {
    const size_t ow = (width + factor - 1) / factor;
    for (size_t ox = 0; ox < ow; ++ox) {
        const uint64_t n = bandRows * (std::min(width, (ox + 1) * factor) - ox * factor);
        for (int k = 0; k < 4; ++k) dst[ox * 4 + k] = static_cast<uint8_t>((sums[ox * 4 + k] + n / 2) / n);
    }
    std::fill(sums, sums + ow * 4, 0);
}

// Block means of factor × factor pixels of premultiplied RGBA (partial blocks at the
// right and bottom edges average what they hold).
void boxReduce(Decoded& d, int factor) {
    if (factor <= 1) return;
    int ow = (d.width + factor - 1) / factor, oh = (d.height + factor - 1) / factor;
    std::vector<uint8_t> out(static_cast<size_t>(ow) * oh * 4);
    std::vector<uint64_t> sums(static_cast<size_t>(ow) * 4);
    for (int oy = 0; oy < oh; ++oy) {
        int y0 = oy * factor, y1 = std::min(d.height, y0 + factor);
        for (int y = y0; y < y1; ++y)
            addRowToBlocks(d.rgba.data() + static_cast<size_t>(y) * d.width * 4, d.width, factor, sums.data());
        writeBlockMeans(sums.data(), d.width, factor, y1 - y0, out.data() + static_cast<size_t>(oy) * ow * 4);
    }
    d.width = ow;
    d.height = oh;
    d.rgba = std::move(out);
}

// The block factor that keeps the shorter side at least minSide.
int reductionFactor(uint64_t w, uint64_t h, int minSide) {
    uint64_t shorter = std::min(w, h);
    return minSide <= 0 ? 1 : static_cast<int>(std::max<uint64_t>(1, shorter / static_cast<uint64_t>(minSide)));
}

// A non-interlaced PNG read row by row, each block of factor rows averaged as it
// completes, so the full picture is never held. Interlaced pictures need every pass
// over the whole picture first: they are read whole, then reduced. out is premultiplied.
bool pngDecodeReduced(png_structp png, png_infop info, int minSide, Decoded* out, std::vector<png_bytep>* rows,
                      std::vector<uint8_t>* row, std::vector<uint64_t>* sums) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 w = 0, h = 0;
    int passes = 1;
    if (!pngPrepare(png, info, &w, &h, &passes)) return false;
    const int factor = reductionFactor(w, h, minSide);
    if (factor == 1 || passes > 1) {
        pngReadWhole(png, w, h, out, rows);
        premultiply(out->rgba);
        boxReduce(*out, factor);
        return true;
    }
    const int ow = (static_cast<int>(w) + factor - 1) / factor, oh = (static_cast<int>(h) + factor - 1) / factor;
    out->width = ow;
    out->height = oh;
    out->rgba.resize(static_cast<size_t>(ow) * oh * 4);
    row->resize(static_cast<size_t>(w) * 4);
    sums->assign(static_cast<size_t>(ow) * 4, 0);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row->data(), nullptr);
        premultiply(*row);
        addRowToBlocks(row->data(), w, factor, sums->data());
        if ((y + 1) % factor != 0 && y + 1 != h) continue;
        writeBlockMeans(sums->data(), w, factor, y % factor + 1, out->rgba.data() + static_cast<size_t>(y / factor) * ow * 4);
    }
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG reading: the same longjmp discipline.

struct JpegError {
    jpeg_error_mgr mgr; // libjpeg's part, first so the pointer casts work
    std::jmp_buf jump;  // where a fatal error returns to
};

void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

// A progressive file can ask for thousands of scans over a large picture; real pictures
// use about a dozen, so many more means a file built to burn time.
constexpr int kMaxScans = 256;
void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) jpegFail(cinfo);
}

// minSide 0 decodes at full size; otherwise the DCT scales the picture down by M/8
// with the smallest M that keeps the shorter side at least minSide.
bool jpegDecode(jpeg_decompress_struct* cinfo, std::span<const uint8_t> bytes, std::FILE* file, Decoded* out,
                jpeg_progress_mgr* progress, int minSide) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    progress->progress_monitor = jpegProgress;
    cinfo->progress = progress;
    if (file) jpeg_stdio_src(cinfo, file);
    else jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!sizeAccepted(cinfo->image_width, cinfo->image_height)) return false;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
    cinfo->out_color_space = JCS_EXT_RGBA;
    if (minSide > 0) {
        const uint64_t shorter = std::min(cinfo->image_width, cinfo->image_height);
        unsigned m = 1;
        while (m < 8 && (shorter * m + 7) / 8 < static_cast<uint64_t>(minSide)) ++m;
        cinfo->scale_num = m;
        cinfo->scale_denom = 8;
        // The picture is shrunk further afterwards: the fast paths lose nothing visible.
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4) return false;
    out->width = static_cast<int>(cinfo->output_width);
    out->height = static_cast<int>(cinfo->output_height);
    out->rgba.resize(static_cast<size_t>(cinfo->output_width) * cinfo->output_height * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->rgba.data() + static_cast<size_t>(cinfo->output_scanline) * cinfo->output_width * 4;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// From bytes, or from file when it is given (read as the decoder goes). A picture shrunk
// to an eighth is read from its DC coefficients alone when its layout allows.
bool decodeJPEGAt(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out) {
    if (!file && !isJPEG(bytes)) return false;
    if (minSide > 0) {
        if (JpegDcReader::decode(bytes, file, minSide, out)) return true;
        if (file && std::fseek(file, 0, SEEK_SET) != 0) return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    jpeg_progress_mgr progress{};
    bool ok = jpegDecode(&cinfo, bytes, file, &out, &progress, minSide);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) out = {};
    return ok; // JPEG has no alpha: already premultiplied
}

// ---- PNG writing.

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

bool isPNG(std::span<const uint8_t> bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }
bool isJPEG(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool decodePNG(std::span<const uint8_t> bytes, Decoded& out) {
    if (!isPNG(bytes) || bytes.size() > maxBytes()) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngReader reader{bytes, 0};
    std::vector<png_bytep> rows;
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &reader, pngRead);
        ok = pngDecode(png, info, &out, &rows);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) {
        out = {};
        return false;
    }
    premultiply(out.rgba);
    return true;
}

bool decodeJPEG(std::span<const uint8_t> bytes, Decoded& out) {
    if (bytes.size() > maxBytes()) return false;
    return decodeJPEGAt(bytes, nullptr, 0, out);
}

bool decode(std::span<const uint8_t> bytes, Decoded& out) {
    if (isPNG(bytes)) return decodePNG(bytes, out);
    if (isJPEG(bytes)) return decodeJPEG(bytes, out);
    return false;
}

namespace {

bool decodeReducedPNG(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngReader reader{bytes, 0};
    std::vector<png_bytep> rows;
    std::vector<uint8_t> row;
    std::vector<uint64_t> sums;
    bool ok = false;
    if (info) {
        if (file) png_init_io(png, file);
        else png_set_read_fn(png, &reader, pngRead);
        ok = pngDecodeReduced(png, info, minSide, &out, &rows, &row, &sums);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) out = {};
    return ok;
}

} // namespace

bool decodeReduced(std::span<const uint8_t> bytes, int minSide, Decoded& out) {
    if (isJPEG(bytes)) return decodeJPEGAt(bytes, nullptr, minSide, out);
    if (isPNG(bytes)) return decodeReducedPNG(bytes, nullptr, minSide, out);
    return false;
}

namespace {

void addRow(const uint8_t* px, size_t pixels, PixelSum& out) {
    for (size_t i = 0; i < pixels; ++i, px += 4) {
        out.r += px[0];
        out.g += px[1];
        out.b += px[2];
    }
}

// addRow over the premultiplied form of straight-alpha pixels, without writing it out;
// opaque pixels (nearly all of a photograph) add as they are. The 32-bit partial sums
// are flushed every 2^24 pixels, before 255 * 2^24 could overflow them.
void addStraightRow(const uint8_t* px, size_t pixels, PixelSum& out) {
    constexpr size_t kFlush = size_t(1) << 24;
    while (pixels > 0) {
        const size_t n = std::min(pixels, kFlush);
        uint32_t r = 0, g = 0, b = 0;
        for (size_t i = 0; i < n; ++i, px += 4) {
            const unsigned a = px[3];
            if (a == 255) {
                r += px[0], g += px[1], b += px[2];
            } else {
                r += (px[0] * a + 127) / 255, g += (px[1] * a + 127) / 255, b += (px[2] * a + 127) / 255;
            }
        }
        out.r += r, out.g += g, out.b += b;
        pixels -= n;
    }
}

bool pngSum(png_structp png, png_infop info, PixelSum* out, Decoded* whole, std::vector<png_bytep>* rows,
            std::vector<uint8_t>* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 w = 0, h = 0;
    int passes = 1;
    if (!pngPrepare(png, info, &w, &h, &passes)) return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    if (passes > 1) {
        whole->rgba.resize(static_cast<size_t>(w) * h * 4);
        rows->resize(h);
        for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = whole->rgba.data() + static_cast<size_t>(y) * w * 4;
        png_read_image(png, rows->data());
        png_read_end(png, nullptr);
        premultiply(whole->rgba);
        addRow(whole->rgba.data(), static_cast<size_t>(w) * h, *out);
        return true;
    }
    row->resize(static_cast<size_t>(w) * 4);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row->data(), nullptr);
        addStraightRow(row->data(), w, *out);
    }
    png_read_end(png, nullptr);
    return true;
}

// ---- Summing the pictures photographs are saved as (8-bit RGB or RGBA, not interlaced,
// no tRNS) without libpng: its reader inflates one row per call, so zlib copies every
// byte into its window again, and unfilters byte by byte. Here the image data is
// inflated many rows at a time and unfiltered a pixel at a time. Any other picture, and
// any file this reader does not take to its last row, goes to libpng, which decides.

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The filter of one row undone in place; prev is the row above (zeros for the first).
template <int bpp>
bool unfilterRow(int filter, uint8_t* cur, const uint8_t* prev, size_t bytes) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + cur[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
        return true;
    case 3:
#ifdef __SSE2__
        if constexpr (bpp == 4) {
            // A pixel at a time: the byte average rounded down is the rounded-up one less
            // the low bit of the two bytes' difference.
            const __m128i one = _mm_set1_epi8(1);
            __m128i left = _mm_setzero_si128();
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                uint32_t up, raw;
                std::memcpy(&up, prev + i, 4);
                std::memcpy(&raw, cur + i, 4);
                const __m128i b = _mm_cvtsi32_si128(static_cast<int>(up));
                __m128i avg = _mm_avg_epu8(left, b);
                avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(left, b), one));
                left = _mm_add_epi8(_mm_cvtsi32_si128(static_cast<int>(raw)), avg);
                const uint32_t px = static_cast<uint32_t>(_mm_cvtsi128_si32(left));
                std::memcpy(cur + i, &px, 4);
            }
            return true;
        }
#endif
        for (size_t i = 0; i < bpp && i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < bytes; i += bpp)
            for (int k = 0; k < bpp; ++k)
                cur[i + k] = static_cast<uint8_t>(cur[i + k] + ((unsigned(cur[i + k - bpp]) + prev[i + k]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp && i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
        for (size_t i = bpp; i < bytes; i += bpp)
            for (int k = 0; k < bpp; ++k) {
                const int a = cur[i + k - bpp], b = prev[i + k], c = prev[i + k - bpp];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                cur[i + k] = static_cast<uint8_t>(cur[i + k] + pred);
            }
        return true;
    default:
        return false;
    }
}

struct Inflater {
    z_stream z{};      // zlib's state
    bool open = false; // z needs inflateEnd
    ~Inflater() {
        if (open) inflateEnd(&z);
    }
};

// True with out filled when the file was taken to its last row; false sends it to libpng.
bool pngSumDirect(std::FILE* file, PixelSum& out) {
    uint8_t head[8 + 8 + 13 + 4];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
    if (png_sig_cmp(head, 0, 8) != 0 || be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint8_t* ihdr = head + 16;
    const uint32_t w = be32(ihdr), h = be32(ihdr + 4);
    const int depth = ihdr[8], colorType = ihdr[9];
    if (!sizeAccepted(w, h) || depth != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGBA) ||
        ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
        return false;
    const int bpp = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(w) * bpp;

    // Up to the first IDAT: what else comes first does not change the pixels, except a
    // transparency chunk, and an unknown critical chunk is libpng's to refuse.
    uint8_t chunk[8];
    uint32_t left = 0; // image data bytes left in the current IDAT chunk
    for (;;) {
        if (std::fread(chunk, 1, 8, file) != 8) return false;
        const uint32_t length = be32(chunk);
        if (length > 0x7fffffff) return false;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            left = length;
            break;
        }
        const bool critical = (chunk[4] & 0x20) == 0;
        if (std::memcmp(chunk + 4, "tRNS", 4) == 0 || (critical && std::memcmp(chunk + 4, "PLTE", 4) != 0)) return false;
        if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) return false;
    }

    Inflater inf;
    if (inflateInit(&inf.z) != Z_OK) return false;
    inf.open = true;
    inflateValidate(&inf.z, 0); // the Adler-32 of the data, like the chunk CRCs, is not checked
    std::vector<uint8_t> input(65536);
    // Many rows per inflate call; at least one whole row (with its filter byte) fits.
    const size_t stride = rowBytes + 1;
    std::vector<uint8_t> buf(stride + std::max<size_t>(stride, 262144));
    std::vector<uint8_t> prev(rowBytes, 0); // the row above, once buf moves on
    const uint8_t* above = prev.data();     // the row above, wherever it is
    size_t have = 0;                        // inflated bytes in buf not yet taken as rows
    uint32_t y = 0;
    bool ended = false; // the zlib stream is complete
    while (y < h) {
        if (inf.z.avail_in == 0 && !ended) {
            while (left == 0) { // the next IDAT chunk, past this one's CRC
                uint8_t next[12];
                if (std::fread(next, 1, 12, file) != 12) return false;
                if (std::memcmp(next + 8, "IDAT", 4) != 0) return false;
                left = be32(next + 4);
                if (left > 0x7fffffff) return false;
            }
            const size_t n = std::fread(input.data(), 1, std::min<size_t>(left, input.size()), file);
            if (n == 0) return false;
            left -= static_cast<uint32_t>(n);
            inf.z.next_in = input.data();
            inf.z.avail_in = static_cast<uInt>(n);
        }
        if (!ended) {
            inf.z.next_out = buf.data() + have;
            inf.z.avail_out = static_cast<uInt>(std::min<size_t>(buf.size() - have, 0x7fffffff));
            const int rc = inflate(&inf.z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) ended = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
            have = static_cast<size_t>(inf.z.next_out - buf.data());
        }
        size_t at = 0;
        for (; have - at >= stride && y < h; at += stride, ++y) {
            uint8_t* cur = buf.data() + at + 1; // unfiltered where it was inflated
            const bool ok =
                bpp == 4 ? unfilterRow<4>(buf[at], cur, above, rowBytes) : unfilterRow<3>(buf[at], cur, above, rowBytes);
            if (!ok) return false;
            if (bpp == 4) addStraightRow(cur, w, out);
            else {
                uint64_t r = 0, g = 0, b = 0;
                for (size_t i = 0; i < rowBytes; i += 3) r += cur[i], g += cur[i + 1], b += cur[i + 2];
                out.r += r, out.g += g, out.b += b;
            }
            above = cur;
        }
        if (at > 0) {
            std::memcpy(prev.data(), above, rowBytes);
            above = prev.data();
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
        }
        if (ended && y < h && have < stride) return false; // the data ran out before the last row
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return true;
}

bool jpegSum(jpeg_decompress_struct* cinfo, std::FILE* file, PixelSum* out, std::vector<uint8_t>* row,
             jpeg_progress_mgr* progress) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    progress->progress_monitor = jpegProgress;
    cinfo->progress = progress;
    jpeg_stdio_src(cinfo, file);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!sizeAccepted(cinfo->image_width, cinfo->image_height)) return false;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
    cinfo->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4) return false;
    out->width = static_cast<int>(cinfo->output_width);
    out->height = static_cast<int>(cinfo->output_height);
    row->resize(static_cast<size_t>(cinfo->output_width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW r = row->data();
        if (jpeg_read_scanlines(cinfo, &r, 1) != 1) return false;
        addRow(row->data(), cinfo->output_width, *out);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

bool sumPixelsFile(std::FILE* file, PixelSum& out) {
    out = {};
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
    uint8_t head[8] = {};
    size_t n = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    std::span<const uint8_t> sniff(head, n);
    std::vector<uint8_t> row;
    bool ok = false;
    if (isPNG(sniff) && pngSumDirect(file, out)) return true;
    if (isPNG(sniff)) {
        out = {};
        if (std::fseek(file, 0, SEEK_SET) != 0) return false;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
        if (!png) return false;
        png_infop info = png_create_info_struct(png);
        Decoded whole;
        std::vector<png_bytep> rows;
        if (info) {
            png_init_io(png, file);
            // Only sums come out of this read, so the chunk CRCs and the zlib checksum
            // are not worth their time: damage they would catch still ends in a zlib or
            // a length error, or in pixels no worse than a valid file could hold. The
            // size limit and every structural check stay.
            png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
            png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
            ok = pngSum(png, info, &out, &whole, &rows, &row);
        }
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    } else if (isJPEG(sniff)) {
        jpeg_decompress_struct cinfo{};
        JpegError err{};
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = jpegFail;
        err.mgr.emit_message = jpegQuiet;
        jpeg_progress_mgr progress{};
        ok = jpegSum(&cinfo, file, &out, &row, &progress);
        jpeg_destroy_decompress(&cinfo);
    }
    if (!ok) out = {};
    return ok;
}

bool decodeReducedFile(std::FILE* file, int minSide, Decoded& out) {
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
    uint8_t head[8] = {};
    size_t n = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    std::span<const uint8_t> sniff(head, n);
    if (isJPEG(sniff)) return decodeJPEGAt({}, file, minSide, out);
    if (isPNG(sniff)) return decodeReducedPNG({}, file, minSide, out);
    return false;
}

namespace {

// A premultiplied channel as it comes back from a PNG: encodePNG's straight value,
// multiplied again as the decoders do.
uint8_t throughPNG(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned straight = std::min(255u, (c * 255u + a / 2) / a);
    return static_cast<uint8_t>((straight * a + 127) / 255);
}

} // namespace

bool reducePixels(const uint8_t* rgba, int width, int height, size_t stride, int minSide, Decoded& out) {
    out = {};
    if (!rgba || !sizeAccepted(width > 0 ? width : 0, height > 0 ? height : 0) || stride < static_cast<size_t>(width) * 4)
        return false;
    const size_t w = static_cast<size_t>(width);
    const int factor = reductionFactor(w, static_cast<uint64_t>(height), minSide);
    const size_t ow = (w + factor - 1) / factor, oh = (static_cast<size_t>(height) + factor - 1) / factor;
    out.width = static_cast<int>(ow);
    out.height = static_cast<int>(oh);
    out.rgba.resize(ow * oh * 4);
    std::vector<uint64_t> sums(ow * 4, 0);
    std::vector<uint8_t> row; // a row with translucent pixels, as the PNG would give it back
    for (int y = 0; y < height; ++y) {
        const uint8_t* px = rgba + static_cast<size_t>(y) * stride;
        bool opaque = true;
        for (size_t x = 0; x < w && opaque; ++x) opaque = px[x * 4 + 3] == 255;
        if (!opaque) {
            row.assign(px, px + w * 4);
            for (size_t i = 0; i < row.size(); i += 4)
                for (int k = 0; k < 3; ++k) row[i + k] = throughPNG(row[i + k], row[i + 3]);
            px = row.data();
        }
        addRowToBlocks(px, w, factor, sums.data());
        if ((y + 1) % factor != 0 && y + 1 != height) continue;
        writeBlockMeans(sums.data(), w, factor, y % factor + 1, out.rgba.data() + static_cast<size_t>(y / factor) * ow * 4);
    }
    return true;
}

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
