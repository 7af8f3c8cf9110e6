#pragma once
// Bitmap contexts over caller memory: premultiplied RGBA, 8 bits a channel, red first.
// Coordinates are pixels with the origin at the top-left of the buffer and y growing
// downward (row 0 is the first bytesPerRow bytes); images are drawn upright in them.
#include "platform/graphics/ColorSpace.h"
#include "platform/graphics/Geometry.h"
#include "platform/objc/Object.h"

#include <cstddef>
#include <cstdint>

class UIImage;
struct CGContext;
using CGContextRef = CGContext*;

enum : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapByteOrderDefault = 0,
    kCGBitmapByteOrder32Big = 4u << 12, // same bytes as the default for RGBA
    kCGBitmapByteOrder32Little = 2u << 12,
    kCGBitmapByteOrderMask = 0x7000,
};

// A context over data (or over its own zeroed memory when data is null and bytesPerRow is
// 0 or at least width*4). Null when refused: zero width or height, bitsPerComponent other
// than 8, bytesPerRow below width*4, a null or non-RGB space, or any bitmapInfo other than
// premultiplied-last alpha in default or 32-bit big-endian byte order.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, uint32_t bitmapInfo);
void CGContextRelease(CGContextRef c);
// Draws the whole image scaled into rect (pixels, top-left origin) with source-over
// compositing: area averaging when shrinking, bilinear when enlarging. Pixels whose centres
// fall inside rect are written.
void CGContextDrawImage(CGContextRef c, CGRect rect, const UIImage* image);
// Sets every byte of rect (clipped to the context) to zero.
void CGContextClearRect(CGContextRef c, CGRect rect);
// A copy of the context's pixels as an image of scale 1; null for a null context.
objc::Strong<UIImage> CGBitmapContextCreateImage(CGContextRef c);

void* CGBitmapContextGetData(CGContextRef c);
size_t CGBitmapContextGetWidth(CGContextRef c);
size_t CGBitmapContextGetHeight(CGContextRef c);
size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
