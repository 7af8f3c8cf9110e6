// The photo library picker over 200 photos of 12 megapixels (4000 × 3000 JPEGs): how
// long until the grid is up (goal ≤ 100 ms), until the cells on screen have their
// thumbnails (≤ 300 ms), until every thumbnail is in (≤ 2 s, on 2 cores: taskset -c 2,3),
// and the process's peak memory meanwhile (≤ 100 MB).
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/PhotoLibrary.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIImagePickerView.h"
#include "platform/uikit/_UIPhotoGridView.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace objc;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// At four bytes a pixel, one photo decoded whole takes 4000 × 3000 × 4 = 48 MB, so two of them at
// once nearly use up the memory goal.
constexpr int kPhotos = 200, kWidth = 4000, kHeight = 3000;

// A photo-like JPEG: gradients with fine texture, so the entropy decoder has real work.
std::vector<uint8_t> photoJPEG() {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With mem null and size 0, libjpeg allocates the buffer itself and enlarges it as needed.
    // Both variables hold the final values only after jpeg_finish_compress, and the buffer is the
    // caller's to free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(kWidth * 3);
    unsigned seed = 1;
    // jpeg_write_scanlines moves next_scanline on, so the loop needs no counter of its own.
    while (c.next_scanline < c.image_height) {
        unsigned y = c.next_scanline;
        for (int x = 0; x < kWidth; ++x) {
            // A fixed seed and wrapping unsigned arithmetic give the same file on each run. Five
            // bits of the state make a noise of -16 to 15, shared by the three channels. The first
            // pixel gets 6 - 16 = -10: red and green go from 0 to -10 and are clamped to 0, and
            // blue is 128 - 10 = 118.
            seed = seed * 1103515245u + 12345u;
            int noise = int((seed >> 16) & 31) - 16;
            row[x * 3] = uint8_t(std::clamp(int(x * 255 / kWidth) + noise, 0, 255));
            row[x * 3 + 1] = uint8_t(std::clamp(int(y * 255 / kHeight) + noise, 0, 255));
            row[x * 3 + 2] = uint8_t(std::clamp(128 + int((x ^ y) & 63) + noise, 0, 255));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // Copied out before the free below; jpeg_destroy_compress does not release this buffer.
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

// kB of a /proc/self/status line ("VmHWM", "VmRSS").
long statusKB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + line.find(':') + 1);
    return 0;
}
// Writing 5 to clear_refs makes Linux set VmHWM back to the present resident size, so a later
// reading shows the peak since this call. The temporary stream is flushed and closed at the end of
// the statement.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A device whose library holds the 200 photos (hard links of one file, so the disk holds
// it once; each is read and decoded on its own all the same).
struct Library {
    std::string root;
    Library() {
        char tmpl[] = "/tmp/parlume-pickerbench-XXXXXX";
        root = ::mkdtemp(tmpl);
        device::setRoot(root);
        std::string folder = root + photolibrary::kFolder;
        fs::create_directories(folder);
        std::vector<uint8_t> jpeg = photoJPEG();
        // The file name is appended with no separator, so photolibrary::kFolder has to end in a
        // slash.
        std::string first = folder + "IMG_0000.JPG";
        std::ofstream(first, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        for (int i = 1; i < kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            fs::create_hard_link(first, folder + name);
        }
        std::printf("library: %d photos of %d x %d, %zu bytes each\n", kPhotos, kWidth, kHeight, jpeg.size());
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built at the first call and shared by both benchmarks, so the JPEG is encoded once per process;
// the folder is removed when the static is destroyed at exit.
Library& library() {
    static Library lib;
    return lib;
}

void BM_PickerOver200Photos(benchmark::State& state) {
    library();
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    auto window = UIWindow::create();
    window->renderFrame();
    double gridMs = 0, screenMs = 0, allMs = 0, peakMB = 0, addedMB = 0;
    size_t cellsOnScreen = 0;
    for (auto _ : state) {
        long before = statusKB("VmRSS:");
        resetPeakMemory();
        auto start = Clock::now();
        auto picker = UIView::create<_UIImagePickerView>(window->bounds());
        window->addSubview(picker);
        picker->loadLibrary();
        window->renderFrame();
        auto gridUp = Clock::now();
        // The cells the first frame showed, each waiting for its thumbnail.
        std::vector<UIImageView*> onScreen;
        for (size_t i = 0; i < size_t(kPhotos); ++i)
            if (UIImageView* cell = picker->grid()->cellForPhoto(i); cell && !cell->isHidden()) onScreen.push_back(cell);
        auto screenful = [&] {
            return std::all_of(onScreen.begin(), onScreen.end(), [](UIImageView* c) { return c->image() != nullptr; });
        };
        Clock::time_point screenDone{};
        while (!picker->thumbnailsFinished()) {
            loop->advance(0.001);
            if (screenDone == Clock::time_point{} && screenful()) screenDone = Clock::now();
            usleep(200);
        }
        if (screenDone == Clock::time_point{}) screenDone = Clock::now();
        window->renderFrame();
        auto done = Clock::now();
        if (picker->grid()->cellCount() != size_t(kPhotos)) state.SkipWithError("photos missing");
        long peak = statusKB("VmHWM:");
        gridMs += std::chrono::duration<double, std::milli>(gridUp - start).count();
        allMs += std::chrono::duration<double, std::milli>(done - start).count();
        screenMs += std::chrono::duration<double, std::milli>(screenDone - start).count();
        cellsOnScreen = onScreen.size();
        peakMB = std::max(peakMB, peak / 1024.0);
        addedMB = std::max(addedMB, (peak - before) / 1024.0);
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
        picker->removeFromSuperview();
    }
    state.counters["grid_up_ms"] = gridMs / double(state.iterations());
    state.counters["first_screen_ms"] = screenMs / double(state.iterations());
    state.counters["first_screen_goal_ms"] = 300;
    state.counters["cells_on_screen"] = double(cellsOnScreen);
    state.counters["all_thumbnails_ms"] = allMs / double(state.iterations());
    state.counters["all_goal_ms"] = 2000;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["peak_added_MB"] = addedMB;
    loop->useRealClock();
}
BENCHMARK(BM_PickerOver200Photos)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One photo's thumbnail on one thread: reading excluded, decoding and shrinking included.
void BM_ThumbnailOf12MPJpeg(benchmark::State& state) {
    library();
    std::ifstream in(library().root + photolibrary::kFolder + "IMG_0000.JPG", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file was read before the loop; DoNotOptimize keeps the compiler from dropping a result
    // nobody uses.
    for (auto _ : state) benchmark::DoNotOptimize(UIImage::thumbnailWithBytes(bytes, 157, 2));
}
BENCHMARK(BM_ThumbnailOf12MPJpeg)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
