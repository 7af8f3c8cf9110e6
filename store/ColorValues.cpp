#include "store/ColorValues.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <random>

namespace store {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
struct ContextDeleter {
    void operator()(CGContext* c) const { CGContextRelease(c); }
};

// Buffers from here up are refused as if the allocation had failed: the
// conversion of the size to size_t would overflow, and no allocator serves them.
constexpr double kLargestBuffer = 4611686018427387904.0; // 2^62 bytes

Rgb8 dominantBytes(const UIImage* image) {
    if (!image) return {};
    CGSize size = image->size();
    double w = size.width, h = size.height;
    double bytes = w * h * 4;
    if (!(bytes >= 1) || !(w >= 0) || !(h >= 0)) return {}; // zero size (or NaN): nothing to sum
    if (bytes >= kLargestBuffer) return {};
    // At one logical point per pixel the bitmap would be the image's own pixels:
    // same size, rows of 4 * w bytes, and a one-to-one draw over transparent black
    // copies every byte. Sum those pixels instead of drawing a copy of them.
    // A picture summed as it decoded already has those sums.
    RgbSums known;
    if (w == image->pixelWidth() && h == image->pixelHeight() && image->pixelSums(&known.r, &known.g, &known.b))
        return meanOf(known, static_cast<uint64_t>(w * h));
    if (w == image->pixelWidth() && h == image->pixelHeight() && image->data()) {
        auto n = static_cast<uint64_t>(w * h);
        return meanOf(sumRGB(image->data(), n), n);
    }
    // The bitmap is trunc(w) pixels wide and trunc(h) rows high, with rows of
    // trunc(w * 4) bytes: a fractional width leaves padding at the end of each row,
    // which is not a pixel and stays out of the mean.
    auto width = static_cast<size_t>(w), rows = static_cast<size_t>(h), stride = static_cast<size_t>(w * 4);
    std::unique_ptr<uint8_t, FreeDeleter> buffer(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
    if (!buffer) return {};
    std::unique_ptr<CGContext, ContextDeleter> context(
        CGBitmapContextCreate(buffer.get(), width, rows, 8, stride, CGImageGetColorSpace(image), kCGImageAlphaPremultipliedLast));
    if (!context) return {};
    CGContextDrawImage(context.get(), CGRectMake(0, 0, w, h), image);
    return meanOf(sumRGBRows(buffer.get(), width, rows, stride), static_cast<uint64_t>(width) * rows);
}

std::mt19937& generator() {
    thread_local std::mt19937 g{std::random_device{}()};
    return g;
}

} // namespace

objc::Strong<UIColor> colorFromRgb8(Rgb8 c) {
    // Colours never change once made, and a banner asks for the same saved colour
    // several times over: the last few made on this thread are handed out again.
    struct Made {
        Rgb8 bytes;                  // what it was made from
        objc::Strong<UIColor> color; // null while the slot is unused
    };
    thread_local std::array<Made, 4> made;
    thread_local size_t next = 0;
    for (const Made& m : made)
        if (m.color && m.bytes.r == c.r && m.bytes.g == c.g && m.bytes.b == c.b) return m.color;
    objc::Strong<UIColor> color =
        UIColor::colorWithRed(componentFromByte(c.r), componentFromByte(c.g), componentFromByte(c.b), 1.0);
    made[next++ % made.size()] = Made{c, color};
    return color;
}

objc::Strong<UIColor> colorWithHexString(std::string_view text) {
    std::optional<Rgb8> c = parseHexColor(text);
    return c ? colorFromRgb8(*c) : nullptr;
}

objc::Strong<UIColor> colorWithHexString(const NSString* text) {
    if (!text) return nullptr;
    return colorWithHexString(std::string_view(text->str()));
}

std::optional<std::string> hexTextFromColor(const UIColor* color) {
    if (!color) return std::nullopt;
    // The shared white is never freed, so its address can be kept.
    static const UIColor* const sharedWhite = UIColor::whiteColor().get();
    if (color == sharedWhite) return std::string("ffffff");
    double r = 0, g = 0, b = 0, a = 0;
    // A pattern colour has no components to write.
    if (!color->getRed(&r, &g, &b, &a)) return std::nullopt;
    return formatHexColor({byteFromComponent(r), byteFromComponent(g), byteFromComponent(b)});
}

objc::Strong<NSString> hexValuesFromUIColor(const UIColor* color) {
    std::optional<std::string> text = hexTextFromColor(color);
    return text ? NSString::string(*text) : nullptr;
}

objc::Strong<UIColor> randomColor(const std::function<uint32_t()>& source) {
    uint32_t r = source() % 255;
    uint32_t g = source() % 255;
    uint32_t b = source() % 255;
    return UIColor::colorWithRed(componentFromByte(r), componentFromByte(g), componentFromByte(b), 1.0);
}

objc::Strong<UIColor> randomColor() {
    return randomColor([] { return static_cast<uint32_t>(generator()()); });
}

objc::Strong<UIColor> dominantColor(const UIImage* image) { return colorFromRgb8(dominantBytes(image)); }

} // namespace store
