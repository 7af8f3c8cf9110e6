#include "platform/graphics/JpegReader.h"
#include "platform/graphics/JpegDcReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace graphics {

namespace {

// libjpeg reports errors through error_exit, which must not return: it longjmps, so the
// frame that calls setjmp holds only plain pointers and every owned object lives in the
// caller's frame.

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

// A decompressor with the quiet, longjmp-ing error handler and the scan limit;
// jpeg_create_decompress is left to the frame that holds the setjmp.
struct JpegSession {
    jpeg_decompress_struct cinfo{}; // libjpeg's state
    JpegError err{};                // its error handler
    jpeg_progress_mgr progress{};   // its progress monitor

    JpegSession() {
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = jpegFail;
        err.mgr.emit_message = jpegQuiet;
        progress.progress_monitor = jpegProgress;
    }
    // Safe whether or not jpeg_create_decompress ran or finished.
    ~JpegSession() { jpeg_destroy_decompress(&cinfo); }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
};

// Reads the header from bytes, or from file when it is given, refuses what the decoders do
// not take and starts decompressing to RGBA. minSide 0 decodes at full size; otherwise the
// DCT scales the picture down by M/8 with the smallest M that keeps the shorter side at
// least minSide. Runs inside the caller's setjmp frame.
bool jpegStart(JpegSession* s, std::span<const uint8_t> bytes, std::FILE* file, int minSide) {
    jpeg_decompress_struct* cinfo = &s->cinfo;
    jpeg_create_decompress(cinfo);
    cinfo->progress = &s->progress;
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
    return cinfo->output_components == 4;
}

bool jpegDecode(JpegSession* s, std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded* out) {
    if (setjmp(s->err.jump)) return false;
    if (!jpegStart(s, bytes, file, minSide)) return false;
    jpeg_decompress_struct* cinfo = &s->cinfo;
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

bool jpegRows(JpegSession* s, std::FILE* file, RowSink* sink, std::vector<uint8_t>* row) {
    if (setjmp(s->err.jump)) return false;
    if (!jpegStart(s, {}, file, 0)) return false;
    jpeg_decompress_struct* cinfo = &s->cinfo;
    sink->begin(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
    row->resize(static_cast<size_t>(cinfo->output_width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW r = row->data();
        if (jpeg_read_scanlines(cinfo, &r, 1) != 1) return false;
        sink->row(row->data(), RowLayout::PremultipliedRGBA); // no alpha: opaque
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool sniffJPEG(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A picture shrunk to an eighth is read from its DC coefficients alone when its layout
// allows.
bool decodeJPEGAt(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out) {
    if (minSide > 0) {
        if (JpegDcReader::decode(bytes, file, minSide, out)) return true;
        if (file && std::fseek(file, 0, SEEK_SET) != 0) return false;
    }
    JpegSession session;
    const bool ok = jpegDecode(&session, bytes, file, minSide, &out);
    if (!ok) out = {};
    return ok; // JPEG has no alpha: already premultiplied
}

bool readJPEGRows(std::FILE* file, RowSink& sink) {
    JpegSession session;
    std::vector<uint8_t> row;
    return jpegRows(&session, file, &sink, &row);
}

} // namespace

const ImageLoader kJpegLoader{sniffJPEG, decodeJPEGAt, readJPEGRows};

} // namespace graphics
