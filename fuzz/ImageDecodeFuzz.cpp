// Untrusted picture bytes through the PNG and JPEG decoders, then the paths a decoded
// picture takes next: drawing it scaled into a bitmap and encoding it again.
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objc::Strong<UIImage> image = UIImage::imageWithBytes({data, size});
    if (!image) return 0;
    std::vector<uint8_t> buf(16 * 16 * 4);
    CGContextRef c =
        CGBitmapContextCreate(buf.data(), 16, 16, 8, 64, CGImageGetColorSpace(image), kCGImageAlphaPremultipliedLast);
    CGContextDrawImage(c, CGRectMake(0, 0, image->size().width, image->size().height), image);
    CGContextRelease(c);
    if (static_cast<size_t>(image->pixelWidth()) * image->pixelHeight() <= 256 * 256) {
        std::vector<uint8_t> png = encodePNG(*image);
        if (png.empty() || !UIImage::imageWithBytes(png)) __builtin_trap();
    }
    return 0;
}
