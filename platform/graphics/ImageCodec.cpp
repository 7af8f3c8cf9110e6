#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegReader.h"
#include "platform/graphics/PngReader.h"

#ifndef PARLUME_MAX_IMAGE_PIXELS
#define PARLUME_MAX_IMAGE_PIXELS 67108864
#endif
#ifndef PARLUME_MAX_IMAGE_BYTES
#define PARLUME_MAX_IMAGE_BYTES 33554432
#endif

namespace graphics {

size_t maxPixels() { return static_cast<size_t>(PARLUME_MAX_IMAGE_PIXELS); }
size_t maxBytes() { return static_cast<size_t>(PARLUME_MAX_IMAGE_BYTES); }

bool sizeAccepted(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= 0x7fffffff && h <= 0x7fffffff && w * h <= maxPixels(); }

const ImageLoader* loaderFor(std::span<const uint8_t> head) {
    for (const ImageLoader* loader : {&kPngLoader, &kJpegLoader})
        if (loader->sniff(head)) return loader;
    return nullptr;
}

const ImageLoader* loaderForFile(std::FILE* file) {
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    uint8_t head[kSniffBytes] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    return loaderFor({head, n});
}

bool isPNG(std::span<const uint8_t> bytes) { return kPngLoader.sniff(bytes); }
bool isJPEG(std::span<const uint8_t> bytes) { return kJpegLoader.sniff(bytes); }

bool decodePNG(std::span<const uint8_t> bytes, Decoded& out) {
    if (!isPNG(bytes) || bytes.size() > maxBytes()) return false;
    return kPngLoader.decode(bytes, nullptr, 0, out);
}

bool decodeJPEG(std::span<const uint8_t> bytes, Decoded& out) {
    if (!isJPEG(bytes) || bytes.size() > maxBytes()) return false;
    return kJpegLoader.decode(bytes, nullptr, 0, out);
}

bool decode(std::span<const uint8_t> bytes, Decoded& out) {
    const ImageLoader* loader = loaderFor(bytes);
    if (!loader || bytes.size() > maxBytes()) return false;
    return loader->decode(bytes, nullptr, 0, out);
}

bool decodeReduced(std::span<const uint8_t> bytes, int minSide, Decoded& out) {
    const ImageLoader* loader = loaderFor(bytes);
    return loader && loader->decode(bytes, nullptr, minSide, out);
}

bool decodeReducedFile(std::FILE* file, int minSide, Decoded& out) {
    const ImageLoader* loader = loaderForFile(file);
    return loader && loader->decode({}, file, minSide, out);
}

} // namespace graphics
