// Figures of the preference store: dominant colour, channel sums, colour and
// alpha texts, and the presence tests of the banner decision.
//
//   store_bench                  the benchmarks
//   store_bench --probe=N        only N banner decisions on a store holding just the
//                                auto-colour marker, for counting system calls:
//                                strace -f -c -e trace=%stat store_bench --probe=100000
#include "store/ColorValues.h"
#include "store/PreferenceStore.h"
#include "store/StyleDecisions.h"

#include "platform/foundation/Device.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A decoded picture with smooth colours and some transparency, as icons have.
objc::Strong<UIImage> decodedPicture(int w, int h, double scale = 1) {
    std::vector<uint8_t> px;
    px.reserve(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t a = (x + y) % 7 == 0 ? 128 : 255;
            px.insert(px.end(), {static_cast<uint8_t>((x * 255 / w) * a / 255), static_cast<uint8_t>((y * 255 / h) * a / 255),
                                 static_cast<uint8_t>(((x ^ y) & 255) * a / 255), a});
        }
    objc::Strong<UIImage> raw = UIImage::imageWithPixels(w, h, 1, std::move(px));
    return UIImage::imageWithBytes(encodePNG(*raw), scale);
}

void BM_DominantColour(benchmark::State& state) {
    objc::Strong<UIImage> image = decodedPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!image) { state.SkipWithError("no image"); return; }
    for (auto _ : state) benchmark::DoNotOptimize(store::dominantColor(image.get()));
}
BENCHMARK(BM_DominantColour)->Args({60, 60})->Args({640, 1136})->Unit(benchmark::kMicrosecond);

// Pictures at scale 2: the same logical sizes, drawn shrunk into the bitmap.
void BM_DominantColour2x(benchmark::State& state) {
    objc::Strong<UIImage> image = decodedPicture(static_cast<int>(state.range(0)) * 2, static_cast<int>(state.range(1)) * 2, 2);
    if (!image) { state.SkipWithError("no image"); return; }
    for (auto _ : state) benchmark::DoNotOptimize(store::dominantColor(image.get()));
}
BENCHMARK(BM_DominantColour2x)->Args({60, 60})->Args({640, 1136})->Unit(benchmark::kMicrosecond);

void BM_SumRGB(benchmark::State& state) {
    size_t n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> px(n * 4);
    std::mt19937 rng(1);
    for (auto& b : px) b = static_cast<uint8_t>(rng());
    for (auto _ : state) benchmark::DoNotOptimize(store::sumRGB(px.data(), n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(px.size()));
}
BENCHMARK(BM_SumRGB)->Arg(3600)->Arg(640 * 1136);

const char* const kHexTexts[] = {"fff000", "FFFFFF", "1a2B3c", "7f7f7f", "00ff80", "c0ffee", "abcdef", "012345"};

void BM_ParseHex(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store::parseHexColor(kHexTexts[i++ & 7]));
}
BENCHMARK(BM_ParseHex);

void BM_FormatHex(benchmark::State& state) {
    uint8_t v = 0;
    for (auto _ : state) {
        ++v;
        benchmark::DoNotOptimize(store::formatHexColor({v, static_cast<uint8_t>(v * 3), static_cast<uint8_t>(v * 7)}));
    }
}
BENCHMARK(BM_FormatHex);

// The whole class-level operations, colour objects included.
void BM_ColorWithHexString(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store::colorWithHexString(std::string_view(kHexTexts[i++ & 7])));
}
BENCHMARK(BM_ColorWithHexString);

void BM_HexTextFromColor(benchmark::State& state) {
    objc::Strong<UIColor> c = store::colorWithHexString("1a2b3c");
    for (auto _ : state) benchmark::DoNotOptimize(store::hexTextFromColor(c.get()));
}
BENCHMARK(BM_HexTextFromColor);

void BM_AlphaFromText(benchmark::State& state) {
    const char* const texts[] = {"0.6", "1.0", "  0.25abc", "0.75", "1", ".5", "0.333333", "abc"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store::alphaFromText(texts[i++ & 7]));
}
BENCHMARK(BM_AlphaFromText);

void BM_RandomColor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store::randomColor());
}
BENCHMARK(BM_RandomColor);

// Counts presence tests; each one is one lstat (see --probe).
class CountingStore : public store::PreferenceStore {
public:
    bool isPresent(std::string_view path) const override {
        ++tests;
        return PreferenceStore::isPresent(path);
    }
    mutable int64_t tests = 0;
};

// A device whose store holds only the banner's auto-colour marker.
struct AutoColourDevice {
    AutoColourDevice() {
        std::string tmpl = (fs::temp_directory_path() / "parlume-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        device::setRoot(root.string());
        fs::path dir = device::path(store::kDirectory);
        fs::create_directories(dir);
        std::ofstream(device::path(store::kBannerAutoColor)) << "Auto Color";
    }
    ~AutoColourDevice() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

void BM_BannerStyleAutoColourOnly(benchmark::State& state) {
    AutoColourDevice dev;
    CountingStore s;
    for (auto _ : state) benchmark::DoNotOptimize(store::bannerStyle(s));
    state.counters["presence_tests"] = benchmark::Counter(static_cast<double>(s.tests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BannerStyleAutoColourOnly);

// A photo saved as a picture setting: a noisy one (the worst for PNG) of 12 and 48
// megapixels, stored so that it reads back. Counters: the stored size in pixels and
// bytes beside the decoders' byte limit, and the share of the photo's pixels kept.
void BM_StoreNoisyPhoto(benchmark::State& state) {
    AutoColourDevice dev;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    std::mt19937_64 random(7);
    for (size_t i = 0; i < px.size(); i += 8) {
        uint64_t v = random() | 0xff000000ff000000ull;   // two opaque pixels
        std::memcpy(px.data() + i, &v, 8);
    }
    objc::Strong<UIImage> photo = UIImage::imageWithPixels(w, h, 1, std::move(px));
    store::PreferenceStore s;
    for (auto _ : state)
        if (!s.writePicture(store::kBannerImage, photo.get())) state.SkipWithError("not stored");
    objc::Strong<UIImage> back = s.readPicture(store::kBannerImage);
    if (!back) { state.SkipWithError("does not read back"); return; }
    state.counters["stored_w"] = back->pixelWidth();
    state.counters["stored_h"] = back->pixelHeight();
    state.counters["stored_MB"] = static_cast<double>(fs::file_size(device::path(store::kBannerImage))) / 1e6;
    state.counters["limit_MB"] = static_cast<double>(codec::maxBytes()) / 1e6;
    state.counters["pixels_kept"] = static_cast<double>(back->pixelWidth()) * back->pixelHeight() / (static_cast<double>(w) * h);
}
BENCHMARK(BM_StoreNoisyPhoto)->Args({4032, 3024})->Args({8064, 6048})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--probe=", 8) == 0) {
            long n = std::atol(argv[i] + 8);
            AutoColourDevice dev;
            store::PreferenceStore s;
            long autoColour = 0;
            for (long k = 0; k < n; ++k) autoColour += store::bannerStyle(s) == store::BannerStyle::AutoColour;
            std::printf("%ld decisions, %ld auto colour\n", n, autoColour);
            return autoColour == n ? 0 : 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
