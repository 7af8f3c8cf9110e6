#pragma once
// A JPEG decoded at an eighth of its size from its DC coefficients alone: each 8 × 8
// block becomes one pixel, its mean, which is what the DCT scaled by 1/8 gives. The
// entropy-coded data is walked once with lookup tables that step over as many AC codes
// as 13 bits hold at a time, without dequantising or storing them, so a photograph's
// thumbnail costs about a third of a general decode at that scale.
//
// Only the layout of nearly every camera and encoder is taken: sequential Huffman coding
// (baseline or extended, 8-bit), one scan holding every component, grey or YCbCr (no Adobe
// marker, which may say otherwise) with whole-number sampling ratios. Anything else, and
// any file this reader does not take to its last block, is left to the general decoder,
// which decides.
#include "platform/graphics/ImageCodec.h"

#include <cstdio>
#include <span>

namespace graphics {

class JpegDcReader {
public:
    // The picture from bytes, or from file (read from its current position) when it is
    // given, as premultiplied RGBA of ceil(width / 8) × ceil(height / 8) pixels; false
    // (out untouched) when the file is not one this reader takes, ends early, or its
    // eighth would have a shorter side under minSide.
    static bool decode(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out);
};

} // namespace graphics
