#include "platform/graphics/PixelSum.h"
#include "platform/graphics/ImageLoader.h"

#include <algorithm>

namespace graphics {

namespace {

// Adds each row a loader hands over to the sums, multiplying by alpha on the way where
// the row is straight, without writing the premultiplied form out.
class SumSink final : public RowSink {
public:
    explicit SumSink(PixelSum& out) : out_(out) {}

    void begin(int width, int height) override { out_ = {width, height}; }

    void row(const uint8_t* px, RowLayout layout) override {
        const size_t pixels = static_cast<size_t>(out_.width);
        switch (layout) {
        case RowLayout::RGB: {
            uint64_t r = 0, g = 0, b = 0;
            for (size_t i = 0; i < pixels * 3; i += 3) r += px[i], g += px[i + 1], b += px[i + 2];
            out_.r += r, out_.g += g, out_.b += b;
            return;
        }
        case RowLayout::StraightRGBA:
            addStraight(px, pixels);
            return;
        case RowLayout::PremultipliedRGBA:
            for (size_t i = 0; i < pixels; ++i, px += 4) {
                out_.r += px[0];
                out_.g += px[1];
                out_.b += px[2];
            }
            return;
        }
    }

private:
    // Opaque pixels (nearly all of a photograph) add as they are. The 32-bit partial sums
    // are flushed every 2^24 pixels, before 255 * 2^24 could overflow them.
    void addStraight(const uint8_t* px, size_t pixels) {
        constexpr size_t kFlush = size_t(1) << 24;
        while (pixels > 0) {
            const size_t n = std::min(pixels, kFlush);
            uint32_t r = 0, g = 0, b = 0;
            for (size_t i = 0; i < n; ++i, px += 4) {
                const unsigned a = px[3];
                if (a == 255) {
                    r += px[0], g += px[1], b += px[2];
                } else {
                    r += (px[0] * a + 127) / 255, g += (px[1] * a + 127) / 255, b += (px[2] * a + 127) / 255;
                }
            }
            out_.r += r, out_.g += g, out_.b += b;
            pixels -= n;
        }
    }

    PixelSum& out_; // the sums being added to
};

} // namespace

bool sumPixelsFile(std::FILE* file, PixelSum& out) {
    out = {};
    const ImageLoader* loader = loaderForFile(file);
    if (!loader) return false;
    SumSink sink(out);
    const bool ok = loader->rows(file, sink);
    if (!ok) out = {};
    return ok;
}

} // namespace graphics
