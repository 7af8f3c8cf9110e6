// Untrusted picture bytes through the shrinking decoders behind the photo library's
// thumbnails (the DC reader of JPEGs at an eighth among them): the first byte chooses the
// thumbnail's side, the rest is the picture.
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegDcReader.h"
#include "platform/graphics/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int side = 1 + data[0] % 64;
    std::span<const uint8_t> bytes(data + 1, size - 1);
    objc::Strong<UIImage> thumb = UIImage::thumbnailWithBytes(bytes, side, 2);
    if (thumb && (thumb->pixelWidth() != side || thumb->pixelHeight() != side)) __builtin_trap();
    // The same bytes read from a file as the decoder goes.
    if (std::FILE* f = ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb")) {
        objc::Strong<UIImage> fromFile = UIImage::thumbnailWithFile(f, side, 2);
        std::fclose(f);
        if (bool(fromFile) != bool(thumb)) __builtin_trap();
    }
    graphics::Decoded d;
    if (graphics::decodeReduced(bytes, side, d) && (d.rgba.size() != size_t(d.width) * d.height * 4)) __builtin_trap();
    // The DC reader on its own, whatever the picture's size.
    graphics::Decoded dc;
    if (graphics::JpegDcReader::decode(bytes, nullptr, 1, dc) &&
        (dc.width <= 0 || dc.rgba.size() != size_t(dc.width) * dc.height * 4))
        __builtin_trap();
    return 0;
}
