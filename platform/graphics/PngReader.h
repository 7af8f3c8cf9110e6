#pragma once
// PNG reading through libpng: every colour type and depth, expanded to RGBA.
#include "platform/graphics/ImageLoader.h"

namespace graphics {

// Decodes into premultiplied RGBA, shrinking by block means as the rows are read; its
// rows come from PhotoPngRows when the file is laid out as photographs are saved.
extern const ImageLoader kPngLoader;

} // namespace graphics
