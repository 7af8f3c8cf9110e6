#pragma once
// The rows of a PNG laid out as photographs are saved (8-bit RGB or RGBA, not interlaced,
// no transparency chunk), read without libpng. libpng inflates one row per call, so zlib
// copies every byte into its window again, and it unfilters byte by byte; here the image
// data is inflated many rows at a time and unfiltered a pixel at a time, which is what
// makes summing a large photograph cheap. It checks no CRC nor the zlib checksum, so it
// serves only readers that keep a digest of the picture, never decoding proper.
#include "platform/graphics/ImageLoader.h"

#include <cstdio>

namespace graphics {

// True when the file (from its current position, its start) was taken to its last row,
// every row handed to sink; false for any other layout or any file that ends or breaks
// early, which its caller gives to libpng to decide.
bool readPhotoPngRows(std::FILE* file, RowSink& sink);

} // namespace graphics
