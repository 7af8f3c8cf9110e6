#include "platform/graphics/PngReader.h"
#include "platform/graphics/BlockMeans.h"
#include "platform/graphics/PhotoPngRows.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace graphics {

namespace {

// libpng reports errors by longjmp, so the frame that calls setjmp holds only plain
// pointers and every owned object lives in the caller's frame.

struct PngBytes {
    std::span<const uint8_t> bytes; // the whole file
    size_t pos = 0;                 // next byte to hand to libpng
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (n > r->bytes.size() - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->bytes.data() + r->pos, n);
    r->pos += n;
}

void pngQuiet(png_structp, png_const_charp) {}

void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's read and info structs, reading from bytes or, when it is given, from file.
struct PngReadSession {
    png_structp png = nullptr; // null when libpng could not make one
    png_infop info = nullptr;  // null when libpng could not make one
    PngBytes bytes;            // what a read from memory hands out

    PngReadSession(std::span<const uint8_t> data, std::FILE* file) : bytes{data, 0} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
        if (!png) return;
        info = png_create_info_struct(png);
        if (!info) return;
        if (file) png_init_io(png, file);
        else png_set_read_fn(png, &bytes, pngRead);
    }
    ~PngReadSession() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngReadSession(const PngReadSession&) = delete;
    PngReadSession& operator=(const PngReadSession&) = delete;

    bool ready() const { return png && info; }
};

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<uint8_t>((rgba[i + k] * a + 127) / 255);
    }
}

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

// The rows of the picture as libpng gives them, straight RGBA; an interlaced picture is
// read whole first.
bool pngRows(png_structp png, png_infop info, RowSink* sink, Decoded* whole, std::vector<png_bytep>* rows,
             std::vector<uint8_t>* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 w = 0, h = 0;
    int passes = 1;
    if (!pngPrepare(png, info, &w, &h, &passes)) return false;
    sink->begin(static_cast<int>(w), static_cast<int>(h));
    if (passes > 1) {
        pngReadWhole(png, w, h, whole, rows);
        for (png_bytep r : *rows) sink->row(r, RowLayout::StraightRGBA);
        return true;
    }
    row->resize(static_cast<size_t>(w) * 4);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row->data(), nullptr);
        sink->row(row->data(), RowLayout::StraightRGBA);
    }
    png_read_end(png, nullptr);
    return true;
}

bool sniffPNG(std::span<const uint8_t> bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }

bool decodePNGAt(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out) {
    PngReadSession session(bytes, file);
    std::vector<png_bytep> rows;
    std::vector<uint8_t> row;
    std::vector<uint64_t> sums;
    const bool ok = session.ready() && pngDecodeReduced(session.png, session.info, minSide, &out, &rows, &row, &sums);
    if (!ok) out = {};
    return ok;
}

bool readPNGRows(std::FILE* file, RowSink& sink) {
    if (readPhotoPngRows(file, sink)) return true;
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    PngReadSession session({}, file);
    if (!session.ready()) return false;
    // Only a digest of the picture comes out of its rows, so the chunk CRCs and the zlib
    // checksum are not worth their time: damage they would catch still ends in a zlib or
    // a length error, or in pixels no worse than a valid file could hold. The size limit
    // and every structural check stay.
    png_set_crc_action(session.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(session.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    Decoded whole;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> row;
    return pngRows(session.png, session.info, &sink, &whole, &rows, &row);
}

} // namespace

const ImageLoader kPngLoader{sniffPNG, decodePNGAt, readPNGRows};

} // namespace graphics
