#include "platform/graphics/BlockMeans.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>

namespace graphics {

// A block's part of a row fits 32 bits (factor * 255 < 2^32: the factor is at most the
// shorter side, far below 2^24 within the pixel limit), so the additions run in registers
// and only the totals go to memory.
void addRowToBlocks(const uint8_t* px, size_t width, size_t factor, uint64_t* sums) {
    for (size_t x0 = 0; x0 < width; x0 += factor, sums += 4) {
        const size_t x1 = std::min(width, x0 + factor);
        uint32_t r = 0, g = 0, b = 0, a = 0;
        for (const uint8_t* p = px + x0 * 4; p != px + x1 * 4; p += 4) r += p[0], g += p[1], b += p[2], a += p[3];
        sums[0] += r, sums[1] += g, sums[2] += b, sums[3] += a;
    }
}

void writeBlockMeans(uint64_t* sums, size_t width, size_t factor, uint64_t bandRows, uint8_t* dst) {
    const size_t ow = (width + factor - 1) / factor;
    for (size_t ox = 0; ox < ow; ++ox) {
        const uint64_t n = bandRows * (std::min(width, (ox + 1) * factor) - ox * factor);
        for (int k = 0; k < 4; ++k) dst[ox * 4 + k] = static_cast<uint8_t>((sums[ox * 4 + k] + n / 2) / n);
    }
    std::fill(sums, sums + ow * 4, 0);
}

void boxReduce(Decoded& d, int factor) {
    if (factor <= 1) return;
    int ow = (d.width + factor - 1) / factor, oh = (d.height + factor - 1) / factor;
    std::vector<uint8_t> out(static_cast<size_t>(ow) * oh * 4);
    std::vector<uint64_t> sums(static_cast<size_t>(ow) * 4);
    for (int oy = 0; oy < oh; ++oy) {
        int y0 = oy * factor, y1 = std::min(d.height, y0 + factor);
        for (int y = y0; y < y1; ++y)
            addRowToBlocks(d.rgba.data() + static_cast<size_t>(y) * d.width * 4, d.width, factor, sums.data());
        writeBlockMeans(sums.data(), d.width, factor, y1 - y0, out.data() + static_cast<size_t>(oy) * ow * 4);
    }
    d.width = ow;
    d.height = oh;
    d.rgba = std::move(out);
}

int reductionFactor(uint64_t w, uint64_t h, int minSide) {
    uint64_t shorter = std::min(w, h);
    return minSide <= 0 ? 1 : static_cast<int>(std::max<uint64_t>(1, shorter / static_cast<uint64_t>(minSide)));
}

namespace {

// A premultiplied channel as it comes back from a PNG: encodePNG's straight value,
// multiplied again as the decoders do.
uint8_t throughPNG(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned straight = std::min(255u, (c * 255u + a / 2) / a);
    return static_cast<uint8_t>((straight * a + 127) / 255);
}

} // namespace

bool reducePixels(const uint8_t* rgba, int width, int height, size_t stride, int minSide, Decoded& out) {
    out = {};
    if (!rgba || !sizeAccepted(width > 0 ? width : 0, height > 0 ? height : 0) || stride < static_cast<size_t>(width) * 4)
        return false;
    const size_t w = static_cast<size_t>(width);
    const int factor = reductionFactor(w, static_cast<uint64_t>(height), minSide);
    const size_t ow = (w + factor - 1) / factor, oh = (static_cast<size_t>(height) + factor - 1) / factor;
    out.width = static_cast<int>(ow);
    out.height = static_cast<int>(oh);
    out.rgba.resize(ow * oh * 4);
    std::vector<uint64_t> sums(ow * 4, 0);
    std::vector<uint8_t> row; // a row with translucent pixels, as the PNG would give it back
    for (int y = 0; y < height; ++y) {
        const uint8_t* px = rgba + static_cast<size_t>(y) * stride;
        bool opaque = true;
        for (size_t x = 0; x < w && opaque; ++x) opaque = px[x * 4 + 3] == 255;
        if (!opaque) {
            row.assign(px, px + w * 4);
            for (size_t i = 0; i < row.size(); i += 4)
                for (int k = 0; k < 3; ++k) row[i + k] = throughPNG(row[i + k], row[i + 3]);
            px = row.data();
        }
        addRowToBlocks(px, w, factor, sums.data());
        if ((y + 1) % factor != 0 && y + 1 != height) continue;
        writeBlockMeans(sums.data(), w, factor, y % factor + 1, out.rgba.data() + static_cast<size_t>(y / factor) * ow * 4);
    }
    return true;
}

} // namespace graphics
