#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

struct CGContext {
    uint8_t* data = nullptr;         // the first row
    size_t width = 0;                // pixels per row
    size_t height = 0;               // rows
    size_t bytesPerRow = 0;          // distance between rows, at least width*4
    std::vector<uint8_t> own;        // the memory when the caller gave none
};

namespace {

// Fixed-point weights: each output pixel's taps add up to exactly 1 << kWeightBits.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;

// Which source pixels, with which weights, make each output pixel along one axis.
struct Taps {
    std::vector<int> first;      // first source index of each output pixel
    std::vector<int> count;      // number of taps of each output pixel
    std::vector<int> offset;     // index of its first weight in weights
    std::vector<int32_t> weights;
};

// Output pixels [out0, out1) of a destination span starting at pos with length len, taking
// src source pixels: area coverage when shrinking, linear interpolation when enlarging.
Taps makeTaps(int out0, int out1, double pos, double len, int src) {
    Taps t;
    int n = out1 - out0;
    t.first.resize(n);
    t.count.resize(n);
    t.offset.resize(n);
    const double step = src / len;   // source pixels per output pixel
    std::vector<double> w;
    for (int i = 0; i < n; ++i) {
        double o = out0 + i - pos;   // output pixel's left edge, relative to the span
        w.clear();
        int first;
        if (step >= 1) {
            double a = std::clamp(o * step, 0.0, double(src)), b = std::clamp((o + 1) * step, 0.0, double(src));
            first = std::min(static_cast<int>(a), src - 1);
            int last = std::max(first, std::min(static_cast<int>(std::ceil(b)) - 1, src - 1));
            for (int j = first; j <= last; ++j) w.push_back(std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j))));
        } else {
            double u = (o + 0.5) * step - 0.5;
            int j = static_cast<int>(std::floor(u));
            double f = u - j;
            if (j < 0) { j = 0; f = 0; }
            if (j >= src - 1) { j = src - 1; f = 0; }
            first = j;
            w.push_back(1 - f);
            if (f > 0) w.push_back(f);
        }
        double sum = 0;
        for (double x : w) sum += x;
        if (sum <= 0) { w.assign(1, 1.0); sum = 1; }
        t.first[i] = first;
        t.count[i] = static_cast<int>(w.size());
        t.offset[i] = static_cast<int>(t.weights.size());
        int total = 0, biggest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            int q = static_cast<int>(std::lround(w[k] / sum * kOne));
            t.weights.push_back(q);
            total += q;
            if (q > t.weights[t.offset[i] + biggest]) biggest = static_cast<int>(k);
        }
        t.weights[t.offset[i] + biggest] += kOne - total;
    }
    return t;
}

// Output pixels whose centres lie in [pos, pos + len), clipped to [0, limit).
void centreRange(double pos, double len, size_t limit, int& out0, int& out1) {
    double lim = static_cast<double>(limit);
    out0 = static_cast<int>(std::clamp(std::ceil(pos - 0.5), 0.0, lim));
    out1 = static_cast<int>(std::clamp(std::ceil(pos + len - 0.5), 0.0, lim));
}

inline uint8_t over(uint32_t s, uint32_t d, uint32_t inv) { return static_cast<uint8_t>(s + (d * inv + 127) / 255); }

} // namespace

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo) {
    if (width == 0 || height == 0 || bitsPerComponent != 8 || !space || space->model != CGColorSpaceModel::RGB) return nullptr;
    uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask, order = bitmapInfo & kCGBitmapByteOrderMask;
    if (alpha != kCGImageAlphaPremultipliedLast || (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big)) return nullptr;
    if (bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) return nullptr;
    constexpr size_t maxSize = std::numeric_limits<size_t>::max();
    if (width > maxSize / 4) return nullptr;
    if (!data && bytesPerRow == 0) bytesPerRow = width * 4;
    if (bytesPerRow < width * 4 || height > maxSize / bytesPerRow) return nullptr;
    auto* c = new CGContext;
    c->width = width;
    c->height = height;
    c->bytesPerRow = bytesPerRow;
    if (data) {
        c->data = static_cast<uint8_t*>(data);
    } else {
        c->own.assign(bytesPerRow * height, 0);
        c->data = c->own.data();
    }
    return c;
}

void CGContextRelease(CGContextRef c) { delete c; }

void CGContextDrawImage(CGContextRef c, CGRect rect, const UIImage* image) {
    if (!c || !image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return;
    if (!(rect.size.width > 0) || !(rect.size.height > 0) || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
        return;
    int x0, x1, y0, y1;
    centreRange(rect.origin.x, rect.size.width, c->width, x0, x1);
    centreRange(rect.origin.y, rect.size.height, c->height, y0, y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int sw = image->pixelWidth(), sh = image->pixelHeight();
    Taps tx = makeTaps(x0, x1, rect.origin.x, rect.size.width, sw);
    Taps ty = makeTaps(y0, y1, rect.origin.y, rect.size.height, sh);

    // Source columns the output touches.
    int sx0 = tx.first.front();
    int sx1 = tx.first.back() + tx.count.back();
    const int spanBytes = (sx1 - sx0) * 4;
    std::vector<uint32_t> column(spanBytes);   // one filtered source row, 8 extra bits
    const uint8_t* src = image->data();
    const size_t srcStride = image->bytesPerRow();

    for (int oy = y0; oy < y1; ++oy) {
        int i = oy - y0;
        const int32_t* wy = ty.weights.data() + ty.offset[i];
        // Vertical taps into column: 255 << 14 per tap at most, brought down to 16 bits.
        const uint8_t* row = src + static_cast<size_t>(ty.first[i]) * srcStride + sx0 * 4;
        uint32_t w0 = static_cast<uint32_t>(wy[0]);
        for (int k = 0; k < spanBytes; ++k) column[k] = w0 * row[k];
        for (int t = 1; t < ty.count[i]; ++t) {
            const uint8_t* r = row + t * srcStride;
            uint32_t w = static_cast<uint32_t>(wy[t]);
            for (int k = 0; k < spanBytes; ++k) column[k] += w * r[k];
        }
        for (int k = 0; k < spanBytes; ++k) column[k] = (column[k] + (1u << 5)) >> 6;

        uint8_t* out = c->data + static_cast<size_t>(oy) * c->bytesPerRow + static_cast<size_t>(x0) * 4;
        for (int ox = x0; ox < x1; ++ox, out += 4) {
            int j = ox - x0;
            const int32_t* wx = tx.weights.data() + tx.offset[j];
            const uint32_t* s = column.data() + (tx.first[j] - sx0) * 4;
            uint32_t acc[4] = {0, 0, 0, 0};
            for (int t = 0; t < tx.count[j]; ++t, s += 4) {
                uint32_t w = static_cast<uint32_t>(wx[t]);
                acc[0] += w * s[0]; acc[1] += w * s[1]; acc[2] += w * s[2]; acc[3] += w * s[3];
            }
            constexpr int shift = kWeightBits + 8;
            uint32_t p[4];
            for (int k = 0; k < 4; ++k) p[k] = std::min<uint32_t>(255, (acc[k] + (1u << (shift - 1))) >> shift);
            if (p[3] == 255) {
                out[0] = uint8_t(p[0]); out[1] = uint8_t(p[1]); out[2] = uint8_t(p[2]); out[3] = 255;
            } else if (p[3] != 0 || p[0] | p[1] | p[2]) {
                uint32_t inv = 255 - p[3];
                for (int k = 0; k < 4; ++k) out[k] = over(p[k], out[k], inv);
            }
        }
    }
}

void CGContextClearRect(CGContextRef c, CGRect rect) {
    if (!c) return;
    int x0, x1, y0, y1;
    centreRange(rect.origin.x, rect.size.width, c->width, x0, x1);
    centreRange(rect.origin.y, rect.size.height, c->height, y0, y1);
    for (int y = y0; y < y1; ++y) std::memset(c->data + y * c->bytesPerRow + x0 * 4, 0, static_cast<size_t>(x1 - x0) * 4);
}

objc::Strong<UIImage> CGBitmapContextCreateImage(CGContextRef c) {
    if (!c) return nullptr;
    std::vector<uint8_t> pixels(c->width * c->height * 4);
    for (size_t y = 0; y < c->height; ++y) std::memcpy(pixels.data() + y * c->width * 4, c->data + y * c->bytesPerRow, c->width * 4);
    return UIImage::imageWithPixels(static_cast<int>(c->width), static_cast<int>(c->height), 1, std::move(pixels));
}

void* CGBitmapContextGetData(CGContextRef c) { return c ? c->data : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return c ? c->width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return c ? c->height : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return c ? c->bytesPerRow : 0; }
