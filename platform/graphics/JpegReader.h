#pragma once
// JPEG reading through libjpeg: grey-scale and colour pictures, not CMYK.
#include "platform/graphics/ImageLoader.h"

namespace graphics {

// Decodes into RGBA (opaque, so already premultiplied), shrinking by the DCT's M/8
// scaling, or through JpegDcReader for an eighth.
extern const ImageLoader kJpegLoader;

} // namespace graphics
