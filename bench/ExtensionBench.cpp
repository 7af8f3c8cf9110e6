// What the extension adds to SpringBoard's work: one banner showing with the
// colour style, one lock-screen cell, a bulletin arriving with speech on, a
// header layout with auto colour, and the unicorn timer's rate in real time.
// Each hooked figure is the hooked calls minus the same calls made to the
// stock implementations, so only the extension's own work is counted; fs_calls
// is the number of path-based file-system calls (lstat, stat, open ...) it made.
#include "extension/tests/StandIns.h"

#include "extension/BannerHooks.h"
#include "extension/ExtensionState.h"
#include "extension/HookTable.h"
#include "extension/LockScreenHooks.h"
#include "extension/NotificationCentreHooks.h"
#include "extension/SpeechHooks.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/speech/Speech.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/graphics/ImageCodec.h"
#include "store/PreferenceFiles.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>

// ---- counting the file-system calls made by path ----
namespace {
std::atomic<long> fsCalls{0};
template <class F>
F next(const char* name) {
    static_assert(sizeof(F) == sizeof(void*));
    void* p = dlsym(RTLD_NEXT, name);
    F f;
    std::memcpy(&f, &p, sizeof p);
    return f;
}
} // namespace

extern "C" {
int lstat(const char* path, struct stat* st) {
    static auto real = next<int (*)(const char*, struct stat*)>("lstat");
    ++fsCalls;
    return real(path, st);
}
int stat(const char* path, struct stat* st) {
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    ++fsCalls;
    return real(path, st);
}
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    ++fsCalls;
    return real(dir, path, st, flags);
}
int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    ++fsCalls;
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    ++fsCalls;
    return real(dir, path, flags, mode);
}
DIR* opendir(const char* path) {
    static auto real = next<DIR* (*)(const char*)>("opendir");
    ++fsCalls;
    return real(path);
}
}

namespace {

using objc::operator""_sel;
using objc::Object;
using objc::Strong;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Device {
    Device() {
        setenv("PARLUME_NO_AUDIO", "1", 1);
        char dir[] = "/tmp/parlume-extension-bench-XXXXXX";
        root = mkdtemp(dir) ? dir : "/tmp";
        device::setRoot(root);
        std::filesystem::create_directories(device::path(store::kDirectory));
        parlume::installHooks();
    }
    ~Device() {
        parlume::ExtensionState& s = parlume::state();
        if (s.colorChanger) s.colorChanger->invalidate();
        s = parlume::ExtensionState{};
        std::filesystem::remove_all(root);
    }
    void put(const std::string& path, const std::string& bytes = "on") {
        std::filesystem::create_directories(std::filesystem::path(device::path(path)).parent_path());
        std::ofstream(device::path(path), std::ios::binary) << bytes;
    }
    std::string root;
};

Strong<UIImage> solid(int w, int h, double scale, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < px.size(); i += 4) { px[i] = r; px[i + 1] = g; px[i + 2] = b; px[i + 3] = 255; }
    return UIImage::imageWithPixels(w, h, scale, std::move(px));
}

// One banner showing: context, about to appear, the backdrop's layout and the texts' layout.
void BM_BannerShowingColourStyle(benchmark::State& state) {
    Device d;
    d.put(store::kBannerColour, "ff0000");
    d.put(store::kBannerColourAlpha, "0.8");
    d.put(store::kBannerTextColour, "00ff00");
    const auto& pb = parlume::banner::previous();
    NSAttributedString::Attributes grey{{NSForegroundColorAttributeName, UIColor::grayColor()}};
    Strong<SBUIBannerContext> context = objc::make<SBUIBannerContext>();
    context->item_ = objc::make<SBBulletinListItem>();
    context->item_->icon = solid(60, 60, 2, 40, 120, 240);
    long calls = 0;
    auto makeViews = [&] {
        auto banner = UIView::create<SBBannerContextView>(CGRectMake(8, 6, 304, 68));
        auto text = objc::make<SBDefaultBannerTextView>();
        text->_primaryTextAttributedString = NSAttributedString::make("Anna", grey);
        text->_secondaryTextAttributedString = NSAttributedString::make("Lunch?", grey);
        return std::pair{banner, text};
    };
    for (auto _ : state) {
        auto [stockBanner, stockText] = makeViews();
        auto [banner, text] = makeViews();
        auto t0 = Clock::now();
        objc::callImp(pb.setBannerContextWithReplaceReason, stockBanner, "setBannerContext:withReplaceReason:"_sel,
                      static_cast<Object*>(context.get()), 0L);
        objc::callImp(pb.noteWillAppear, stockBanner, "noteWillAppear"_sel);
        objc::callImp(pb._layoutBackdropView, stockBanner, "_layoutBackdropView"_sel);
        objc::callImp(pb.layoutSubviews, stockText, "layoutSubviews"_sel);
        auto t1 = Clock::now();
        long before = fsCalls.load();
        objc::send(banner, "setBannerContext:withReplaceReason:"_sel, static_cast<Object*>(context.get()), 0L);
        objc::send(banner, "noteWillAppear"_sel);
        objc::send(banner, "_layoutBackdropView"_sel);
        objc::send(text, "layoutSubviews"_sel);
        auto t2 = Clock::now();
        calls += fsCalls.load() - before;
        state.SetIterationTime(std::max(0.0, seconds(t1, t2) - seconds(t0, t1)));
    }
    state.counters["fs_calls"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BannerShowingColourStyle)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Peak resident memory since the last reset, and the reset (Linux's clear_refs "5").
long residentKB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A banner with a saved picture as its tint: Arg 0 a 12-megapixel photo-like PNG
// (4032 x 3024, gradients with noise in the low bits), Arg 1 a 196 KB-class PNG declaring 8192 x 8192 (all zeros).
// The time is the hooked banner's appearance (first_ms the first one's, which decodes);
// extra_kB the peak memory above the resident memory before it.
void BM_BannerWithSavedPicture(benchmark::State& state) {
    Device d;
    const bool bomb = state.range(0) == 1;
    const int w = bomb ? 8192 : 4032, h = bomb ? 8192 : 3024;
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
        uint32_t x = 12345;
        if (!bomb)
            for (size_t i = 0; i < rgba.size(); i += 4) {
                x = x * 1103515245u + 12345u;
                size_t px = i / 4, col = px % static_cast<size_t>(w), row = px / static_cast<size_t>(w);
                rgba[i] = static_cast<uint8_t>(col / 16 + (x >> 29)), rgba[i + 1] = static_cast<uint8_t>(row / 12 + (x >> 30));
                rgba[i + 2] = static_cast<uint8_t>((col + row) / 28 + (x >> 29)), rgba[i + 3] = 255;
            }
        std::vector<uint8_t> png = codec::encodePNG(rgba.data(), w, h, static_cast<size_t>(w) * 4);
        d.put(store::kBannerImage, std::string(png.begin(), png.end()));
        state.counters["file_kB"] = static_cast<double>(png.size()) / 1024;
    }
    malloc_trim(0);
    long extra = 0;
    double first = -1;
    for (auto _ : state) {
        auto banner = UIView::create<SBBannerContextView>(CGRectMake(8, 6, 304, 68));
        long before = residentKB("VmRSS:");
        resetPeakMemory();
        auto t0 = Clock::now();
        objc::send(banner, "noteWillAppear"_sel);
        auto t1 = Clock::now();
        extra = std::max(extra, residentKB("VmHWM:") - before);
        if (first < 0) first = seconds(t0, t1);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["extra_kB"] = static_cast<double>(extra);
    // The first banner decodes the picture; later ones find its sums by the file's identity.
    state.counters["first_ms"] = first * 1000;
}
BENCHMARK(BM_BannerWithSavedPicture)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One lock-screen cell handed out with the colour style, and the class's two text colours.
void BM_LockScreenCellColourStyle(benchmark::State& state) {
    Device d;
    d.put(store::kLockScreenColour, "00ff00");
    d.put(store::kLockScreenColourAlpha, "0.7");
    d.put(store::kLockScreenTextColour, "fff000");
    const auto& pl = parlume::lockscreen::previous();
    Object* cellClass = objc::objc_getClass("SBLockScreenNotificationCell");
    Strong<NSIndexPath> path = NSIndexPath::indexPathForRow(0, 0);
    long calls = 0;
    for (auto _ : state) {
        auto stockList = UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 400));
        auto list = UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 400));
        auto t0 = Clock::now();
        objc::callImp<Strong<Object>>(pl.tableViewCellForRowAtIndexPath, stockList, "tableView:cellForRowAtIndexPath:"_sel,
                                      static_cast<Object*>(nullptr), path.get());
        objc::callImp<Strong<Object>>(pl.defaultColorForPrimaryText, cellClass, "defaultColorForPrimaryText"_sel);
        objc::callImp<Strong<Object>>(pl.defaultColorForSecondaryText, cellClass, "defaultColorForSecondaryText"_sel);
        auto t1 = Clock::now();
        long before = fsCalls.load();
        objc::send<Strong<Object>>(list, "tableView:cellForRowAtIndexPath:"_sel, static_cast<Object*>(nullptr), path.get());
        objc::send<Strong<Object>>(cellClass, "defaultColorForPrimaryText"_sel);
        objc::send<Strong<Object>>(cellClass, "defaultColorForSecondaryText"_sel);
        auto t2 = Clock::now();
        calls += fsCalls.load() - before;
        state.SetIterationTime(std::max(0.0, seconds(t1, t2) - seconds(t0, t1)));
    }
    state.counters["fs_calls"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LockScreenCellColourStyle)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A bulletin reaching the banner controller with speech on: the hook returns once
// the sentence is queued; the speaking happens on the speech worker afterwards.
void BM_AddBulletinWithSpeech(benchmark::State& state) {
    Device d;
    d.put(store::kSpeechToggle, "Rip");
    d.put("/Applications/Mail.app/Info.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>CFBundleIdentifier</key><string>com.example.mail</string>"
          "<key>CFBundleName</key><string>Mail</string></dict></plist>\n");
    for (const char* app : {"Calendar", "Messages", "Photos", "Weather"})
        d.put(std::string("/Applications/") + app + ".app/Info.plist",
              std::string("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.") +
                  app + "</string><key>CFBundleName</key><string>" + app + "</string></dict></plist>\n");
    speech::prepare();
    speech::waitUntilIdle(30);
    auto controller = objc::make<SBBulletinBannerController>();
    const auto& ps = parlume::speech::previous();
    long calls = 0;
    for (auto _ : state) {
        auto stockBulletin = BBBulletin::make("com.example.mail", "Anna", "Lunch?");
        auto bulletin = BBBulletin::make("com.example.mail", "Anna", "Lunch?");
        auto t0 = Clock::now();
        objc::callImp(ps.bannerObserverAddBulletinForFeed, controller, "observer:addBulletin:forFeed:"_sel,
                      static_cast<Object*>(nullptr), static_cast<Object*>(stockBulletin.get()), static_cast<Object*>(nullptr));
        auto t1 = Clock::now();
        long before = fsCalls.load();
        objc::send(controller, "observer:addBulletin:forFeed:"_sel, static_cast<Object*>(nullptr),
                   static_cast<Object*>(bulletin.get()), static_cast<Object*>(nullptr));
        auto t2 = Clock::now();
        calls += fsCalls.load() - before;
        state.SetIterationTime(std::max(0.0, seconds(t1, t2) - seconds(t0, t1)));
    }
    state.counters["fs_calls"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
    speech::waitUntilIdle(600);
}
BENCHMARK(BM_AddBulletinWithSpeech)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// A header layout with auto colour: the dominant colour of its 60 x 60 point icon
// (scale 1 and scale 2) and the resizing of the latest background.
void BM_HeaderLayoutAutoColour(benchmark::State& state) {
    Device d;
    d.put(store::kNotificationAutoColor);
    const auto& pn = parlume::notificationcentre::previous();
    double scale = static_cast<double>(state.range(0));
    int px = static_cast<int>(60 * scale);
    auto header = UIView::create<SBNotificationCenterHeaderView>(CGRectMake(0, 0, 320, 36));
    header->_iconImageView->setImage(solid(px, px, scale, 40, 120, 240));
    objc::send(header, "setHasClearButton:"_sel, true);
    objc::send(header, "setBackgroundView:"_sel, static_cast<Object*>(nullptr));
    long calls = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        objc::callImp(pn.layoutSubviews, header, "layoutSubviews"_sel);
        auto t1 = Clock::now();
        long before = fsCalls.load();
        objc::send(header, "layoutSubviews"_sel);
        auto t2 = Clock::now();
        calls += fsCalls.load() - before;
        state.SetIterationTime(std::max(0.0, seconds(t1, t2) - seconds(t0, t1)));
    }
    state.counters["fs_calls"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeaderLayoutAutoColour)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The unicorn timer on the real clock: ticks over 10 s while the banner is up, and
// over 1 s after its dismissal.
std::atomic<long> ticks{0};
objc::IMP countedChangeColor;
void countingChangeColor(Object* self, objc::SEL cmd) {
    ++ticks;
    objc::callImp(countedChangeColor, self, cmd);
}

void BM_UnicornTimerRealTime(benchmark::State& state) {
    Device d;
    d.put(store::kUnicornEffect, "Unicorn");
    static bool counting = [] {
        MSHookMessageEx(objc::objc_getClass("SBBannerContextView"), "changeColor"_sel, objc::imp(&countingChangeColor),
                        &countedChangeColor);
        return true;
    }();
    (void)counting;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useRealClock();
    for (auto _ : state) {
        auto banner = UIView::create<SBBannerContextView>(CGRectMake(8, 6, 304, 68));
        ticks = 0;
        objc::send(banner, "noteWillAppear"_sel);
        double start = loop->now();
        loop->runUntil(start + 10.0);
        long up = ticks.exchange(0);
        objc::send(banner, "noteDidDismissWithReason:"_sel, 0L);
        loop->runUntil(loop->now() + 1.0);
        state.counters["ticks_per_s"] = static_cast<double>(up) / 10.0;
        state.counters["ticks_after_dismissal"] = static_cast<double>(ticks.load());
    }
}
BENCHMARK(BM_UnicornTimerRealTime)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
