// The renderer's two hot paths: blurring a whole screen for a backdrop, and drawing an
// app icon into the small bitmap whose bytes give its dominant colour.
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/BitmapDrawing.h"
#include "platform/graphics/Blur.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#if PARLUME_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#include <vector>

namespace {

std::vector<uint8_t> noise(int w, int h) {
    std::mt19937 rng(7);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        uint8_t a = static_cast<uint8_t>(rng());
        px[i + 3] = a;
        for (int k = 0; k < 3; ++k) px[i + k] = static_cast<uint8_t>(rng() % (a + 1u));
    }
    return px;
}

// 640 × 1136 pixels, radius 10 points at scale 2.
void BM_BlurScreen(benchmark::State& state) {
    const int w = 640, h = 1136;
    std::vector<uint8_t> px = noise(w, h);
    for (auto _ : state) {
        boxBlurRGBA(px.data(), w, h, w * 4, static_cast<int>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_BlurScreen)->Arg(20)->Arg(2)->Arg(60)->Unit(benchmark::kMillisecond);

#if PARLUME_BENCH_OPENCV
// The yardstick: OpenCV's box filter, three passes each way with the same box widths
// the blur uses at radius 20 pixels (10 points at scale 2), on the same image.
void BM_BlurScreenOpenCVThreeBoxes(benchmark::State& state) {
    const int w = 640, h = 1136;
    std::vector<uint8_t> px = noise(w, h);
    cv::Mat image(h, w, CV_8UC4, px.data());
    cv::Mat tmp(h, w, CV_8UC4);
    cv::setNumThreads(1);
    // The half-widths boxBlurRGBA takes for radius 20: boxes for a Gaussian of sigma 10.
    double sigma = 10, wIdeal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    int m = static_cast<int>(std::lround((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0)));
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            int k = i < m ? wl : wl + 2;
            cv::blur(i % 2 ? tmp : image, i % 2 ? image : tmp, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_BlurScreenOpenCVThreeBoxes)->Unit(benchmark::kMillisecond);
#endif

// The same blur through the Canvas, as a backdrop does it.
void BM_CanvasBlurRect(benchmark::State& state) {
    Canvas c(320, 568, 2);
    c.fillRect(CGRectMake(0, 0, 160, 568), UIColor::orangeColor());
    for (auto _ : state) c.blurRect(CGRectMake(0, 0, 320, 568), 10);
}
BENCHMARK(BM_CanvasBlurRect)->Unit(benchmark::kMillisecond);

// An icon of side 60 × k pixels into a zeroed 60 × 60 bitmap context, as the dominant
// colour does it.
void drawIcon(benchmark::State& state, int k, graphics::DrawScaler scaler) {
    objc::Strong<UIImage> icon = UIImage::imageWithPixels(60 * k, 60 * k, k, noise(60 * k, 60 * k));
    std::vector<uint8_t> buf(60 * 60 * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    for (auto _ : state) {
        std::fill(buf.begin(), buf.end(), 0);
        CGContextRef c = CGBitmapContextCreate(buf.data(), 60, 60, 8, 240, rgb, kCGImageAlphaPremultipliedLast);
        graphics::drawImage(c, CGRectMake(0, 0, 60, 60), icon, scaler);
        CGContextRelease(c);
        benchmark::DoNotOptimize(buf.data());
    }
}

// The @2x icon, the common case, through CGContextDrawImage's own choice.
void BM_DrawIconIntoBitmap(benchmark::State& state) { drawIcon(state, 2, graphics::DrawScaler::Automatic); }
BENCHMARK(BM_DrawIconIntoBitmap)->Unit(benchmark::kMicrosecond);

// The same icon through the filtered scaler, which exact shrinks no longer take.
void BM_DrawIconIntoBitmapFiltered(benchmark::State& state) { drawIcon(state, 2, graphics::DrawScaler::General); }
BENCHMARK(BM_DrawIconIntoBitmapFiltered)->Unit(benchmark::kMicrosecond);

// A @3x icon.
void BM_DrawIcon3xIntoBitmap(benchmark::State& state) { drawIcon(state, 3, graphics::DrawScaler::Automatic); }
BENCHMARK(BM_DrawIcon3xIntoBitmap)->Unit(benchmark::kMicrosecond);

} // namespace

// A picture small on disk that passes the pixel limit but is slow to decode:
// 8000 x 8000 of one colour. What a banner waits for when a preference holds one.
void BM_DecodeCompressedBomb8000(benchmark::State& state) {
    static const std::vector<uint8_t> png = [] {
        const int side = 8000;
        std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 12;
            rgba[i + 1] = 200;
            rgba[i + 2] = 99;
            rgba[i + 3] = 255;
        }
        return graphics::encodePNG(rgba.data(), side, side, static_cast<size_t>(side) * 4);
    }();
    for (auto _ : state) benchmark::DoNotOptimize(UIImage::imageWithBytes(png, 1));
    state.counters["fileBytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_DecodeCompressedBomb8000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
