#pragma once
// PNG and JPEG decoding (untrusted input) and PNG encoding, behind UIImage: the one header
// the codec's callers include. Each format's reader sits behind ImageLoader and is chosen
// by the file's first bytes.
#include "platform/graphics/ImageLoader.h"
#include "platform/graphics/PixelSum.h"
#include "platform/graphics/PngWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace graphics {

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

} // namespace graphics
