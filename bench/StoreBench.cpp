// Figures of the preference store: dominant colour, channel sums, colour and
// alpha texts, the presence tests of the banner decision, and the speech template
// filled from hostile values.
//
//   store_bench                  the benchmarks
//   store_bench --probe=N        only N banner decisions on a store holding just the
//                                auto-colour marker, for counting system calls:
//                                strace -f -c -e trace=%stat store_bench --probe=100000
#include "store/ColorValues.h"
#include "store/SpeechTemplate.h"
#include "store/PreferenceStore.h"
#include "store/StyleDecisions.h"

#include "bench/TemporaryRoot.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A decoded picture with smooth colours and some transparency, as icons have.
objc::Strong<UIImage> decodedPicture(int w, int h, double scale = 1) {
    // Premultiplied pixels, four bytes each: the colours are scaled by alpha and so never exceed
    // it. At w = 60, x = 30, y = 5 the sum 35 divides by 7, so alpha is 128 and red is 127 * 128 /
    // 255 = 63.
    std::vector<uint8_t> px;
    px.reserve(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t a = (x + y) % 7 == 0 ? 128 : 255;
            px.insert(px.end(), {static_cast<uint8_t>((x * 255 / w) * a / 255), static_cast<uint8_t>((y * 255 / h) * a / 255),
                                 static_cast<uint8_t>(((x ^ y) & 255) * a / 255), a});
        }
    // Goes through PNG and back, so the benchmarks work on an image that came from the decoder.
    // The scale applies to the decoded image, not to this raw one.
    objc::Strong<UIImage> raw = UIImage::imageWithPixels(w, h, 1, std::move(px));
    return UIImage::imageWithBytes(encodePNG(*raw), scale);
}

void BM_DominantColor(benchmark::State& state) {
    objc::Strong<UIImage> image = decodedPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(store::dominantColor(image.get()));
}
BENCHMARK(BM_DominantColor)->Args({60, 60})->Args({640, 1136})->Unit(benchmark::kMicrosecond);

// Pictures at scale 2: the same logical sizes, drawn shrunk into the bitmap.
void BM_DominantColor2x(benchmark::State& state) {
    objc::Strong<UIImage> image = decodedPicture(static_cast<int>(state.range(0)) * 2, static_cast<int>(state.range(1)) * 2, 2);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(store::dominantColor(image.get()));
}
BENCHMARK(BM_DominantColor2x)->Args({60, 60})->Args({640, 1136})->Unit(benchmark::kMicrosecond);

void BM_SumRGB(benchmark::State& state) {
    size_t n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> px(n * 4);
    // The fixed seed gives each run the same bytes. The sizes are pixel counts, 3600 being 60 ×
    // 60, and each pixel takes four bytes.
    std::mt19937 rng(1);
    for (auto& b : px) b = static_cast<uint8_t>(rng());
    for (auto _ : state) benchmark::DoNotOptimize(store::sumRGB(px.data(), n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(px.size()));
}
BENCHMARK(BM_SumRGB)->Arg(3600)->Arg(640 * 1136);

const char* const kHexTexts[] = {"fff000", "FFFFFF", "1a2B3c", "7f7f7f", "00ff80", "c0ffee", "abcdef", "012345"};

void BM_ParseHex(benchmark::State& state) {
    size_t i = 0;
    // The mask walks round the table without a division and needs it to hold exactly eight texts;
    // a change in their number must change the mask too.
    for (auto _ : state) benchmark::DoNotOptimize(store::parseHexColor(kHexTexts[i++ & 7]));
}
BENCHMARK(BM_ParseHex);

void BM_FormatHex(benchmark::State& state) {
    uint8_t v = 0;
    for (auto _ : state) {
        ++v;
        // The casts wrap at 256, so the three channels drift apart: v = 100 gives 100, 300 - 256 =
        // 44 and 700 - 512 = 188.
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
    // Mixes plain numbers with leading blanks, trailing letters, a missing leading zero and a text
    // with no number at all. Eight entries again, for the mask below.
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
    // Counts, then lets the real store answer, so the decision is the same as without counting.
    // tests is mutable because the method is const.
    bool isPresent(std::string_view path) const override {
        ++tests;
        return PreferenceStore::isPresent(path);
    }
    mutable int64_t tests = 0;
};

// A device whose store holds only the banner's auto-colour marker.
struct AutoColorDevice : benchdevice::TemporaryRoot {
    AutoColorDevice() : TemporaryRoot("parlume-bench") {
        fs::path dir = device::path(store::kDirectory);
        fs::create_directories(dir);
        std::ofstream(device::path(store::kBannerAutoColor)) << "Auto Color";
    }
};

void BM_BannerStyleAutoColorOnly(benchmark::State& state) {
    AutoColorDevice dev;
    CountingStore s;
    for (auto _ : state) benchmark::DoNotOptimize(store::bannerStyle(s));
    state.counters["presence_tests"] = benchmark::Counter(static_cast<double>(s.tests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BannerStyleAutoColorOnly);

// The speech template filled from values that multiply placeholders, at the largest
// each can be: a template and an app name of 64 KB (the longest text file read), a
// title and a message of 8 KB (the longest bulletin texts). Goal: each fills in at
// most 1 ms ("goal_ms"; "fill_ms" is the median fill, "p99_ms" the 99th percentile).
struct SpeechFillCase {
    const char* name;
    std::string templ, title, producer, preview;
};

std::string repeatedTo(std::string_view piece, size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

std::vector<SpeechFillCase> speechFillCases() {
    constexpr size_t kTextFile = 65536, kBulletinText = 8192;
    std::vector<SpeechFillCase> cases;
    // The attack as reported: 28 producers in the app name, 1,024 previews in the title.
    cases.push_back({"app name of producers", "New @Title notification from: @Producer, @Preview.",
                     repeatedTo("@Producer", 28 * 9), repeatedTo("@Preview", 1024 * 8), std::string(kBulletinText, 'x')});
    cases.push_back({"template of producers", repeatedTo("@Producer", kTextFile), "Mail", repeatedTo("@Preview ", kBulletinText),
                     repeatedTo("word ", kBulletinText)});
    // Every value vanishes in the next pass, so nothing is ever spoken and the cut never ends the work.
    cases.push_back({"values that vanish", repeatedTo("@Title", kTextFile), repeatedTo("@Producer", kTextFile),
                     repeatedTo("@Preview", kBulletinText), ""});
    // A template that meets the app name in every pair of part-read placeholders, so that
    // each of the app name's 72 possible outcomes is worked out, each over the 64 KB of
    // the app name, whose placeholders vanish.
    std::string hunt;
    const std::string producer = store::kProducerPlaceholder, preview = store::kPreviewPlaceholder;
    while (hunt.size() < kTextFile - 64)
        for (size_t a = 0; a < preview.size(); ++a)
            for (size_t b = 0; b < producer.size(); ++b) hunt += "@Pre" + preview.substr(0, a) + producer.substr(0, b) + "@Title";
    hunt.resize(kTextFile);
    cases.push_back(
        {"every pair of states", hunt, repeatedTo("@Producer", kTextFile), repeatedTo("@Preview", kBulletinText), ""});
    return cases;
}

void BM_FillSpeechTemplateHostile(benchmark::State& state) {
    const SpeechFillCase c = speechFillCases().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(c.name);
    size_t length = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string sentence = store::fillSpeechTemplate(c.templ, c.title, c.producer, c.preview);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        length = sentence.size();
        benchmark::DoNotOptimize(sentence);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["sentence_bytes"] = static_cast<double>(length);
    state.counters["fill_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["goal_ms"] = 1.0;
}
BENCHMARK(BM_FillSpeechTemplateHostile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The everyday fill: the default template and a notification's texts, as the speech hook makes it.
void BM_FillSpeechTemplateDefault(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            store::fillSpeechTemplate("New @Title notification from: @Producer, @Preview.", "Mail", "Anna", "Lunch?"));
}
BENCHMARK(BM_FillSpeechTemplateDefault);

// A photo saved as a picture setting: a noisy one (the worst for PNG) of 12 and 48
// megapixels, stored so that it reads back. Counters: the stored size in pixels and
// bytes beside the decoders' byte limit, and the share of the photo's pixels kept.
void BM_StoreNoisyPhoto(benchmark::State& state) {
    AutoColorDevice dev;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    std::mt19937_64 random(7);
    for (size_t i = 0; i < px.size(); i += 8) {
        uint64_t v = random() | 0xff000000ff000000ull; // two opaque pixels
        std::memcpy(px.data() + i, &v, 8);
    }
    objc::Strong<UIImage> photo = UIImage::imageWithPixels(w, h, 1, std::move(px));
    store::PreferenceStore s;
    for (auto _ : state)
        if (!s.writePicture(store::kBannerImage, photo.get())) state.SkipWithError("not stored");
    objc::Strong<UIImage> back = s.readPicture(store::kBannerImage);
    if (!back) {
        state.SkipWithError("does not read back");
        return;
    }
    state.counters["stored_w"] = back->pixelWidth();
    state.counters["stored_h"] = back->pixelHeight();
    state.counters["stored_MB"] = static_cast<double>(fs::file_size(device::path(store::kBannerImage))) / 1e6;
    state.counters["limit_MB"] = static_cast<double>(graphics::maxBytes()) / 1e6;
    state.counters["pixels_kept"] = static_cast<double>(back->pixelWidth()) * back->pixelHeight() / (static_cast<double>(w) * h);
}
BENCHMARK(BM_StoreNoisyPhoto)
    ->Args({4032, 3024})
    ->Args({8064, 6048})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--probe=", 8) == 0) {
            long n = std::atol(argv[i] + 8);
            AutoColorDevice dev;
            store::PreferenceStore s;
            long autoColor = 0;
            for (long k = 0; k < n; ++k) autoColor += store::bannerStyle(s) == store::BannerStyle::AutoColor;
            std::printf("%ld decisions, %ld auto colour\n", n, autoColor);
            return autoColor == n ? 0 : 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
