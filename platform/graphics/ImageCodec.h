#pragma once
// PNG and JPEG decoding (untrusted input) and PNG encoding, behind UIImage.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace graphics {

struct Decoded {
    int width = 0;             // pixels per row
    int height = 0;            // rows
    std::vector<uint8_t> rgba; // premultiplied RGBA, width*height*4 bytes
};

// The largest picture, in pixels, the decoders allocate for.
size_t maxPixels();
// The largest picture file, in bytes, the decoders read (and the most a picture
// file is read of).
size_t maxBytes();

bool isPNG(std::span<const uint8_t> bytes);
bool isJPEG(std::span<const uint8_t> bytes);
// Every PNG colour type and depth, expanded to RGBA; false for a damaged or oversized picture.
bool decodePNG(std::span<const uint8_t> bytes, Decoded& out);
// Grey-scale and colour JPEGs; false for a damaged or oversized picture, or CMYK.
bool decodeJPEG(std::span<const uint8_t> bytes, Decoded& out);
// Whichever of the two the bytes start like.
bool decode(std::span<const uint8_t> bytes, Decoded& out);
// The same, shrunk while decoding where the format allows (JPEG's DCT scaling by M/8, PNG
// rows averaged in blocks as they are read) to a picture whose shorter side is still at
// least minSide (or the whole picture, when it is smaller). The full size must be within
// maxPixels() all the same, so what decodes here also decodes whole.
bool decodeReduced(std::span<const uint8_t> bytes, int minSide, Decoded& out);
// The same read from an open file (from its start) as the decoder goes, so the file is
// never held whole.
bool decodeReducedFile(std::FILE* file, int minSide, Decoded& out);
// What decodeReduced gives for the PNG that encodePNG writes of these premultiplied
// pixels, without the PNG: for a picture just saved, its reduced form from the pixels in
// hand. False for no pixels, a size outside the limits or a stride shorter than a row.
bool reducePixels(const uint8_t* premultipliedRGBA, int width, int height, size_t stride, int minSide, Decoded& out);
struct PixelSum {
    int width = 0;  // pixels per row
    int height = 0; // rows
    uint64_t r = 0; // sums over every pixel of the premultiplied red,
    uint64_t g = 0; // green
    uint64_t b = 0; // and blue bytes, as decode() would give them
};
// Decodes the picture in an open file (from its start) row by row and sums its
// premultiplied pixels, holding one row at a time (an interlaced PNG, whose passes
// each cover the whole picture, is held whole); false for what decode refuses.
bool sumPixelsFile(std::FILE* file, PixelSum& out);

// 8-bit RGBA PNG with straight alpha from premultiplied rows; empty on failure.
std::vector<uint8_t> encodePNG(const uint8_t* premultipliedRGBA, int width, int height, size_t stride);

} // namespace graphics
