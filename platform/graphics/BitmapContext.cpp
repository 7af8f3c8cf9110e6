#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/BitmapDrawing.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

struct CGContext {
    uint8_t* data = nullptr;  // the first row
    size_t width = 0;         // pixels per row
    size_t height = 0;        // rows
    size_t bytesPerRow = 0;   // distance between rows, at least width*4
    std::vector<uint8_t> own; // the memory when the caller gave none
};

namespace {

// Fixed-point weights: each output pixel's taps add up to exactly 1 << kWeightBits.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;

// Which source pixels, with which weights, make each output pixel along one axis.
struct Taps {
    std::vector<int> first;  // first source index of each output pixel
    std::vector<int> count;  // number of taps of each output pixel
    std::vector<int> offset; // index of its first weight in weights
    std::vector<int32_t> weights;
    int uniform = 0; // the largest count; see padded()
    // Every output pixel with exactly `uniform` weights (zeros appended), first indices made
    // relative to base and moved back where needed so no tap reads past src.
    void padded(int base, int src, std::vector<int>& firsts, std::vector<int32_t>& ws) const {
        size_t n = first.size();
        firsts.resize(n);
        ws.assign(n * uniform, 0);
        for (size_t i = 0; i < n; ++i) {
            int f = std::min(first[i], src - uniform);
            int shiftBy = first[i] - f;
            for (int k = 0; k < count[i]; ++k) ws[i * uniform + shiftBy + k] = weights[offset[i] + k];
            firsts[i] = f - base;
        }
    }
};

// Output pixels [out0, out1) of a destination span starting at pos with length len, taking
// src source pixels: area coverage when shrinking, linear interpolation when enlarging.
Taps makeTaps(int out0, int out1, double pos, double len, int src) {
    Taps t;
    int n = out1 - out0;
    t.first.resize(n);
    t.count.resize(n);
    t.offset.resize(n);
    const double step = src / len; // source pixels per output pixel
    std::vector<double> w;
    for (int i = 0; i < n; ++i) {
        double o = out0 + i - pos; // output pixel's left edge, relative to the span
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
            if (j < 0) {
                j = 0;
                f = 0;
            }
            if (j >= src - 1) {
                j = src - 1;
                f = 0;
            }
            first = j;
            w.push_back(1 - f);
            if (f > 0) w.push_back(f);
        }
        double sum = 0;
        for (double x : w) sum += x;
        if (sum <= 0) {
            w.assign(1, 1.0);
            sum = 1;
        }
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
        t.uniform = std::max(t.uniform, t.count[i]);
    }
    return t;
}

// Output pixels whose centres lie in [pos, pos + len), clipped to [0, limit).
void centerRange(double pos, double len, size_t limit, int& out0, int& out1) {
    double lim = static_cast<double>(limit);
    out0 = static_cast<int>(std::clamp(std::ceil(pos - 0.5), 0.0, lim));
    out1 = static_cast<int>(std::clamp(std::ceil(pos + len - 0.5), 0.0, lim));
}

#if defined(__x86_64__) && defined(__gnu_linux__)
#define SCALER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SCALER_CLONES
#endif

// Vertical taps of one output row over the source columns it needs: up to 255 << 14
// per column. Restrict-qualified so the loops vectorise.
SCALER_CLONES
void verticalTaps(uint32_t* __restrict column, const uint8_t* __restrict row, size_t stride, const int32_t* __restrict weights,
                  int taps, int n) {
    const uint32_t w0 = static_cast<uint32_t>(weights[0]);
    for (int k = 0; k < n; ++k) column[k] = w0 * row[k];
    for (int t = 1; t < taps; ++t) {
        const uint8_t* __restrict r = row + t * stride;
        const uint32_t w = static_cast<uint32_t>(weights[t]);
        for (int k = 0; k < n; ++k) column[k] += w * r[k];
    }
    // Down to 16 bits (8 of them below the integer value) so the horizontal sums fit 32.
    for (int k = 0; k < n; ++k) column[k] = (column[k] + (1u << 5)) >> 6;
}

// Horizontal taps from column into one output row, composed over what is there:
// out = src + dst * (255 - srcAlpha) / 255, which leaves dst alone for a transparent
// source and replaces it for an opaque one, so no pixel needs a branch. Every output
// pixel has the same number of taps T (short ones padded with zero weights), so for the
// common small T the tap loop unrolls completely.
template <int T>
void horizontalTaps(uint8_t* __restrict out, const uint32_t* __restrict column, const int* __restrict first,
                    const int32_t* __restrict weights, int taps, int n) {
    constexpr int shift = kWeightBits + 8;
    const int count = T > 0 ? T : taps;
    for (int j = 0; j < n; ++j, out += 4) {
        const int32_t* __restrict wx = weights + j * count;
        const uint32_t* __restrict s = column + first[j] * 4;
        uint32_t a0 = 1u << (shift - 1), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < count; ++t, s += 4) {
            uint32_t w = static_cast<uint32_t>(wx[t]);
            a0 += w * s[0];
            a1 += w * s[1];
            a2 += w * s[2];
            a3 += w * s[3];
        }
        a0 = std::min<uint32_t>(255, a0 >> shift);
        a1 = std::min<uint32_t>(255, a1 >> shift);
        a2 = std::min<uint32_t>(255, a2 >> shift);
        a3 = std::min<uint32_t>(255, a3 >> shift);
        uint32_t d;
        std::memcpy(&d, out, 4);
        if (a3 == 255 || d == 0) {
            // Opaque source or empty destination (a fresh zeroed buffer): nothing to compose.
            out[0] = uint8_t(a0);
            out[1] = uint8_t(a1);
            out[2] = uint8_t(a2);
            out[3] = uint8_t(a3);
            continue;
        }
        const uint32_t inv = 255 - a3;
        // Rounded division by 255 of a product of two bytes: (t + (t >> 8)) >> 8, t = x + 128.
        auto compose = [inv](uint32_t src, uint32_t dst) {
            uint32_t t = dst * inv + 128;
            return static_cast<uint8_t>(std::min<uint32_t>(255, src + ((t + (t >> 8)) >> 8)));
        };
        out[0] = compose(a0, out[0]);
        out[1] = compose(a1, out[1]);
        out[2] = compose(a2, out[2]);
        out[3] = compose(a3, out[3]);
    }
}

// Exact shrinks by K in both directions: every output pixel is the rounded mean of a K × K
// block, composed over what is there exactly as horizontalTaps does. The bytes are those of
// the filtered path: for K = 2 and 4 its weights are powers of two and it rounds the same
// way; for K = 3 its 14-bit weights put it at most 0.04 off the true mean, while a mean of
// nine bytes is at least 1/18 away from where rounding turns. Block sums stay below
// 255 × 16, so two pixels' channels fit one vector of eight 16-bit lanes (SSE2 or NEON,
// whichever the target has).
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));
using U8x8 = uint8_t __attribute__((vector_size(8)));

inline U16x8 pixelPair(const uint16_t* a, const uint16_t* b) {
    U16x4 lo, hi;
    std::memcpy(&lo, a, sizeof lo);
    std::memcpy(&hi, b, sizeof hi);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Rounded means of the two blocks whose column sums start at a and b.
template <int K>
[[gnu::always_inline]] inline U16x8 blockMeans(const uint16_t* a, const uint16_t* b) {
    U16x8 t = pixelPair(a, b);
    for (int dx = 1; dx < K; ++dx) t += pixelPair(a + dx * 4, b + dx * 4);
    constexpr uint16_t area = K * K, half = K * K / 2;
    return (t + half) / area;
}

// src + dst × (255 − srcAlpha) / 255 for two pixels, with the rounded division of
// horizontalTaps. Its shortcut for an opaque source or an empty destination needs no test
// here: both make the added term zero. Lanes stay in 16 bits: dst × inv is at most 255².
[[gnu::always_inline]] inline U8x8 composePair(U16x8 src, U8x8 dst) {
    const U16x8 inv = 255 - __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7);
    U16x8 t = __builtin_convertvector(dst, U16x8) * inv + 128;
    U16x8 sum = src + ((t + (t >> 8)) >> 8);
    sum = (sum | ((sum >> 8) * 255)) & 255; // at most 510, so bit 8 alone marks overflow
    return __builtin_convertvector(sum, U8x8);
}

template <int K>
[[gnu::always_inline]] inline void shrinkRow(uint8_t* __restrict out, const uint8_t* __restrict row, size_t stride,
                                             uint16_t* __restrict sums, int n) {
    const int lanes = n * K * 4;
    for (int b = 0; b < lanes; ++b) sums[b] = row[b];
    for (int dy = 1; dy < K; ++dy) {
        const uint8_t* __restrict r = row + dy * stride;
        for (int b = 0; b < lanes; ++b) sums[b] = static_cast<uint16_t>(sums[b] + r[b]);
    }
    int j = 0;
    for (; j + 2 <= n; j += 2, out += 8) {
        const uint16_t* s = sums + j * K * 4;
        U8x8 d;
        std::memcpy(&d, out, sizeof d);
        d = composePair(blockMeans<K>(s, s + K * 4), d);
        std::memcpy(out, &d, sizeof d);
    }
    if (j < n) {
        // The last pixel of an odd row, paired with itself; only its half is written back.
        const uint16_t* s = sums + j * K * 4;
        U8x8 d{};
        std::memcpy(&d, out, 4);
        d = composePair(blockMeans<K>(s, s), d);
        std::memcpy(out, &d, 4);
    }
}

// Rows of output [0, rows) from source rows K apiece; sums holds n × K × 4 lanes.
SCALER_CLONES
void shrinkRows(int k, uint8_t* out, size_t outStride, const uint8_t* src, size_t srcStride, uint16_t* sums, int n, int rows) {
    for (int y = 0; y < rows; ++y, out += outStride, src += srcStride * k) {
        switch (k) {
        case 2:
            shrinkRow<2>(out, src, srcStride, sums, n);
            break;
        case 3:
            shrinkRow<3>(out, src, srcStride, sums, n);
            break;
        default:
            shrinkRow<4>(out, src, srcStride, sums, n);
            break;
        }
    }
}

} // namespace

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, uint32_t bitmapInfo) {
    if (width == 0 || height == 0 || bitsPerComponent != 8 || !space || space->model != CGColorSpaceModel::RGB) return nullptr;
    uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask, order = bitmapInfo & kCGBitmapByteOrderMask;
    if (alpha != kCGImageAlphaPremultipliedLast || (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big))
        return nullptr;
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

int graphics::exactShrinkFactor(CGRect rect, int pixelWidth, int pixelHeight) {
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    if (x != std::floor(x) || y != std::floor(y) || w != std::floor(w) || h != std::floor(h)) return 0;
    for (int k = 2; k <= 4; ++k)
        if (w * k == pixelWidth && h * k == pixelHeight) return k;
    return 0;
}

void CGContextDrawImage(CGContextRef c, CGRect rect, const UIImage* image) {
    graphics::drawImage(c, rect, image, graphics::DrawScaler::Automatic);
}

void graphics::drawImage(CGContextRef c, CGRect rect, const UIImage* image, DrawScaler scaler) {
    if (!c || !image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return;
    if (!(rect.size.width > 0) || !(rect.size.height > 0) || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
        return;
    int x0, x1, y0, y1;
    centerRange(rect.origin.x, rect.size.width, c->width, x0, x1);
    centerRange(rect.origin.y, rect.size.height, c->height, y0, y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int sw = image->pixelWidth(), sh = image->pixelHeight();
    const uint8_t* src = image->data();
    const size_t srcStride = image->bytesPerRow();
    if (int k = scaler == DrawScaler::Automatic ? exactShrinkFactor(rect, sw, sh) : 0) {
        // Output pixel x0 starts at source column (x0 - origin) × k; the same for rows.
        const size_t skipX = static_cast<size_t>(x0 - rect.origin.x) * k, skipY = static_cast<size_t>(y0 - rect.origin.y) * k;
        std::vector<uint16_t> sums(static_cast<size_t>(x1 - x0) * k * 4);
        shrinkRows(k, c->data + static_cast<size_t>(y0) * c->bytesPerRow + static_cast<size_t>(x0) * 4, c->bytesPerRow,
                   src + skipY * srcStride + skipX * 4, srcStride, sums.data(), x1 - x0, y1 - y0);
        return;
    }
    Taps tx = makeTaps(x0, x1, rect.origin.x, rect.size.width, sw);
    Taps ty = makeTaps(y0, y1, rect.origin.y, rect.size.height, sh);

    // Source columns the output touches, with every pixel's taps padded to one count.
    std::vector<int> firsts;
    std::vector<int32_t> wx;
    int sx0 = tx.first.front();
    int sx1 = std::max(tx.first.back() + tx.count.back(), std::min(sw, sx0 + tx.uniform));
    sx0 = std::min(sx0, std::max(0, sw - tx.uniform));
    tx.padded(sx0, sw, firsts, wx);
    for (int f : firsts) sx1 = std::max(sx1, sx0 + f + tx.uniform);
    const int spanBytes = (sx1 - sx0) * 4;
    std::vector<uint32_t> column(spanBytes); // one filtered source row, 8 extra bits
    auto horizontal = tx.uniform == 1   ? &horizontalTaps<1>
                      : tx.uniform == 2 ? &horizontalTaps<2>
                      : tx.uniform == 3 ? &horizontalTaps<3>
                                        : &horizontalTaps<0>;

    for (int oy = y0; oy < y1; ++oy) {
        int i = oy - y0;
        verticalTaps(column.data(), src + static_cast<size_t>(ty.first[i]) * srcStride + sx0 * 4, srcStride,
                     ty.weights.data() + ty.offset[i], ty.count[i], spanBytes);
        horizontal(c->data + static_cast<size_t>(oy) * c->bytesPerRow + static_cast<size_t>(x0) * 4, column.data(), firsts.data(),
                   wx.data(), tx.uniform, x1 - x0);
    }
}

void CGContextClearRect(CGContextRef c, CGRect rect) {
    if (!c) return;
    int x0, x1, y0, y1;
    centerRange(rect.origin.x, rect.size.width, c->width, x0, x1);
    centerRange(rect.origin.y, rect.size.height, c->height, y0, y1);
    for (int y = y0; y < y1; ++y) std::memset(c->data + y * c->bytesPerRow + x0 * 4, 0, static_cast<size_t>(x1 - x0) * 4);
}

objc::Strong<UIImage> CGBitmapContextCreateImage(CGContextRef c) {
    if (!c) return nullptr;
    std::vector<uint8_t> pixels(c->width * c->height * 4);
    for (size_t y = 0; y < c->height; ++y)
        std::memcpy(pixels.data() + y * c->width * 4, c->data + y * c->bytesPerRow, c->width * 4);
    return UIImage::imageWithPixels(static_cast<int>(c->width), static_cast<int>(c->height), 1, std::move(pixels));
}

void* CGBitmapContextGetData(CGContextRef c) { return c ? c->data : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return c ? c->width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return c ? c->height : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return c ? c->bytesPerRow : 0; }
