// The image-data hint of a desktop notification: its size fields, stride and bytes come
// from any program on the bus. Whatever they say, a picture comes back only when the bytes
// cover it, and never larger than the side it is shrunk to.
#include "platform/graphics/UIImage.h"
#include "platform/springboard/NotificationServer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    // Small fields, so that pictures that fit the bytes are common.
    int32_t width = data[0] % 64 - 2, height = data[1] % 64 - 2, stride = data[2] % 300 - 8;
    bool alpha = data[3] & 1;
    int32_t bits = (data[3] & 2) ? 8 : data[4] % 17;
    int32_t channels = data[5] % 6;
    int maxSide = data[6] % 40; // 0: as it is
    const uint8_t* pixels = data + 12;
    size_t bytes = size - 12;
    objc::Strong<UIImage> img =
        notificationserver::imageFromHint(width, height, stride, alpha, bits, channels, pixels, bytes, maxSide);
    if (!img) return 0;
    if (width <= 0 || height <= 0 || stride < width * channels) __builtin_trap();
    if (static_cast<size_t>(stride) * static_cast<size_t>(height - 1) + static_cast<size_t>(width * channels) > bytes)
        __builtin_trap();
    int w = img->pixelWidth(), h = img->pixelHeight();
    if (maxSide > 0 && (w > maxSide || h > maxSide)) __builtin_trap();
    if (w > width || h > height || w <= 0 || h <= 0) __builtin_trap();
    // Premultiplied: no colour exceeds its alpha.
    const uint8_t* p = img->data();
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i)
        for (int c = 0; c < 3; ++c)
            if (p[i * 4 + static_cast<size_t>(c)] > p[i * 4 + 3]) __builtin_trap();
    return 0;
}
