#pragma once
// Decoded pictures: premultiplied RGBA, 8 bits a channel, red first, rows top to bottom,
// with a scale that turns pixels into logical points.
#include "platform/graphics/ColorSpace.h"
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class NSData;
struct _cairo_surface;

class UIImage : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIImage)
public:
    UIImage() = default;
    ~UIImage() override;

    // The picture in a device file (resolved with device::path), PNG or JPEG by content;
    // a name ending in "@2x" or "@3x" before the extension gives that scale. Null when the
    // file is missing, larger than graphics::maxBytes() or does not decode.
    // A large picture (over kEagerPixels) is decoded once row by row, its pixel sums kept
    // (see pixelSums) and its rows let go; its pixels are decoded again from the file when
    // first asked for (transparent black should the file no longer decode to that size).
    static objc::Strong<UIImage> imageWithContentsOfFile(std::string_view devicePath);
    static constexpr uint64_t kEagerPixels = 1u << 20;
    static objc::Strong<UIImage> imageWithData(const NSData* data, double scale = 1);
    // "imageNamed:" (class-level): a picture of the main bundle, found by name with or
    // without its extension (".png", then ".jpg", when there is none); the "@2x" file, at
    // scale 2, when there is one, else the plain file at scale 1. Loaded once per name and
    // shared; null when there is no such picture or it does not decode (also not kept).
    static objc::Strong<UIImage> imageNamed(std::string_view name);
    // Forgets the pictures imageNamed: keeps (they are kept per main bundle path).
    static void clearNamedImageCache();
    // PNG or JPEG bytes; null for anything that does not decode, or exceeds maxPixels().
    static objc::Strong<UIImage> imageWithBytes(std::span<const uint8_t> bytes, double scale = 1);
    // A square thumbnail of side × side pixels: the middle square of the picture, shrunk
    // by the decoder first (see graphics::decodeReduced), then by block means. Null for what
    // imageWithBytes refuses too, or a side that is not positive.
    static objc::Strong<UIImage> thumbnailWithBytes(std::span<const uint8_t> bytes, int side, double scale = 1);
    // The same from an open file, read as the decoder goes (from the file's start).
    static objc::Strong<UIImage> thumbnailWithFile(std::FILE* file, int side, double scale = 1);
    // The picture at scale 1 exactly as decoding its PNG (encodePNG) shrunk to a shorter side
    // of at least minSide would give it (see graphics::reducePixels), made from its pixels:
    // what a picture just saved reads back as, without reading it. Null for a null image.
    static objc::Strong<UIImage> reducedAsSavedPNG(const UIImage* image, int minSide);
    // Takes premultiplied RGBA rows of w*4 bytes; null unless the buffer is exactly w*h*4 bytes,
    // w and h are positive, w*h is within maxPixels() and scale is positive.
    static objc::Strong<UIImage> imageWithPixels(int w, int h, double scale, std::vector<uint8_t> premultipliedRGBA);

    // The largest picture, in pixels, that the decoders accept (a build setting).
    static size_t maxPixels();

    const uint8_t* data() const;
    // The sums over every pixel of the premultiplied red, green and blue bytes, when they
    // are known without the pixels (a large picture from a file); false otherwise.
    bool pixelSums(uint64_t* r, uint64_t* g, uint64_t* b) const;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    size_t bytesPerRow() const { return static_cast<size_t>(width_) * 4; }
    double scale() const { return scale_; }
    // Logical size: pixels divided by the scale.
    CGSize size() const { return {width_ / scale_, height_ / scale_}; }

    // "drawInRect:": the whole picture scaled into rect (points) of the current image
    // context (UIGraphicsBeginImageContext); nothing without a context.
    void drawInRect(CGRect rect) const;

    // The pixels as a Cairo surface (premultiplied native-endian ARGB), made on first use.
    _cairo_surface* cairoSurface() const;
    // The picture shrunk to w x h pixels with the renderer's filter, kept for the size
    // last asked for: a list draws the same icons at the same size frame after frame.
    // Owned by the image; null when it cannot be made.
    _cairo_surface* scaledSurface(int w, int h) const;

    // A picture known by its size and pixel sums, its pixels decoded from source on first use.
    static objc::Strong<UIImage> imageWithSums(int w, int h, double scale, std::string source, uint64_t r, uint64_t g,
                                               uint64_t b);

private:
    int width_ = 0;                             // pixels per row
    int height_ = 0;                            // rows
    double scale_ = 1;                          // pixels per logical point
    mutable std::vector<uint8_t> pixels_;       // width_*height_*4 bytes, premultiplied RGBA
    std::string source_;                        // device path the pixels are decoded from on first use, if any
    mutable std::once_flag pixelsOnce_;         // guards that decoding
    bool hasSums_ = false;                      // the sums below are known
    uint64_t sums_[3] = {0, 0, 0};              // red, green, blue sums of a picture summed as it decoded
    mutable std::once_flag surfaceOnce_;        // guards the lazy conversion below
    mutable _cairo_surface* surface_ = nullptr; // the renderer's copy, or null until drawn
    mutable std::mutex scaledLock_;             // guards the three below
    mutable _cairo_surface* scaled_ = nullptr;  // the last shrunk copy, or null
    mutable int scaledWidth_ = 0;               // its size in pixels
    mutable int scaledHeight_ = 0;
};

// PNG bytes (8-bit RGBA, straight alpha) of an image; empty for a null image or on failure.
std::vector<uint8_t> encodePNG(const UIImage& image);
objc::Strong<NSData> UIImagePNGRepresentation(const UIImage* image);
// Every decoder expands to RGBA, so a decoded image is always in device RGB (grey and
// indexed pictures included); null for a null image.
CGColorSpaceRef CGImageGetColorSpace(const UIImage* image);
