// What the extension adds to SpringBoard's work: one banner showing with the
// colour style, one lock-screen cell, a bulletin arriving with speech on, a
// header layout with auto colour, and the unicorn timer's rate in real time.
// Each hooked figure is the hooked calls minus the same calls made to the
// stock implementations, so only the extension's own work is counted; fs_calls
// is the number of path-based file-system calls (lstat, stat, open ...) it made.
// Beside the banner, the cell and the speech hook, a "BareCalls" baseline makes
// exactly the system calls the hooks made, on the same files, and nothing else:
// the ratio of the two is what the extension costs over the phone's own calls.
#include "extension/tests/StandIns.h"

#include "extension/BannerHooks.h"
#include "extension/ExtensionState.h"
#include "extension/HookTable.h"
#include "extension/LockScreenHooks.h"
#include "extension/NotificationCenterHooks.h"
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
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ---- counting the file-system calls made by path, and recording them ----
// A benchmark's hooked calls are recorded once (every call on the recording
// thread, with its arguments); the bare baseline beside it replays exactly those
// calls on exactly those files through the real functions, nothing else.
namespace {
// Counted per thread: the speech worker's own calls are no part of a hook's figure.
thread_local long fsCalls = 0;
template <class F>
F next(const char* name) {
    static_assert(sizeof(F) == sizeof(void*));
    void* p = dlsym(RTLD_NEXT, name);
    F f;
    std::memcpy(&f, &p, sizeof p);
    return f;
}

struct Call {
    enum Op {
        Open,
        Openat,
        Openat2,
        Fstatat,
        Stat,
        Lstat,
        Fstat,
        Read,
        Close,
        Fdopendir,
        Readdir,
        Closedir,
        Opendir
    } op;
    int dir = 0;                  // the directory descriptor of an *at call
    std::string path;             // the path of a path-based call
    int flags = 0;                // open flags or fstatat flags
    mode_t mode = 0;              // the mode of an open that creates
    uint64_t resolve = 0;         // openat2's resolve flags
    int fd = -1;                  // the descriptor a call took or gave, as recorded
    size_t count = 0;             // bytes asked of a read
    const void* handle = nullptr; // the directory stream a call took or gave, as recorded
};
Call with(Call::Op op, int dir, const char* path, int flags, mode_t mode, int fd, size_t count, const void* handle) {
    Call c;
    c.op = op;
    c.dir = dir;
    if (path) c.path = path;
    c.flags = flags;
    c.mode = mode;
    c.fd = fd;
    c.count = count;
    c.handle = handle;
    return c;
}
thread_local bool recording = false;
std::vector<Call> recorded;

struct Real {
    int (*lstat)(const char*, struct stat*) = next<int (*)(const char*, struct stat*)>("lstat");
    int (*stat)(const char*, struct stat*) = next<int (*)(const char*, struct stat*)>("stat");
    int (*fstatat)(int, const char*, struct stat*, int) = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    int (*fstat)(int, struct stat*) = next<int (*)(int, struct stat*)>("fstat");
    int (*open)(const char*, int, ...) = next<int (*)(const char*, int, ...)>("open");
    int (*openat)(int, const char*, int, ...) = next<int (*)(int, const char*, int, ...)>("openat");
    ssize_t (*read)(int, void*, size_t) = next<ssize_t (*)(int, void*, size_t)>("read");
    int (*close)(int) = next<int (*)(int)>("close");
    DIR* (*opendir)(const char*) = next<DIR* (*)(const char*)>("opendir");
    DIR* (*fdopendir)(int) = next<DIR* (*)(int)>("fdopendir");
    dirent* (*readdir)(DIR*) = next<dirent* (*)(DIR*)>("readdir");
    int (*closedir)(DIR*) = next<int (*)(DIR*)>("closedir");
    long (*syscall)(long, ...) = next<long (*)(long, ...)>("syscall");
};
const Real& real() {
    static const Real r;
    return r;
}

// The record is built only while recording, so the counting wrappers cost the
// hooked side next to nothing otherwise.
inline void note(Call::Op op, int dir, const char* path, int flags, mode_t mode, int fd, size_t count, const void* handle) {
    if (recording) [[unlikely]]
        recorded.push_back(with(op, dir, path, flags, mode, fd, count, handle));
}

mode_t modeArgument(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0; }

// The recorded calls of f, run on this thread.
template <class F>
std::vector<Call> record(F&& f) {
    recorded.clear();
    recording = true;
    f();
    recording = false;
    return std::move(recorded);
}

// Makes the recorded calls again, with the descriptors and directory streams they
// give now in place of the recorded ones. They go through the same counting
// wrappers as the hooked calls, so the wrappers weigh on both sides alike.
void replay(const std::vector<Call>& calls) {
    static char buffer[1 << 16];
    int fds[1024];
    std::fill(std::begin(fds), std::end(fds), -1); // a descriptor the recording never opened stays unknown
    std::vector<std::pair<const void*, DIR*>> dirs;
    auto live = [&](int fd) { return fd >= 0 && fd < 1024 ? fds[fd] : fd; };
    auto stream = [&](const void* h) -> DIR* {
        for (auto& [from, to] : dirs)
            if (from == h) return to;
        return nullptr;
    };
    struct stat st;
    for (const Call& c : calls) {
        switch (c.op) {
        case Call::Open: {
            int fd = ::open(c.path.c_str(), c.flags, c.mode);
            if (c.fd >= 0 && c.fd < 1024) fds[c.fd] = fd;
            break;
        }
        case Call::Openat2: {
            open_how how{};
            how.flags = static_cast<uint64_t>(c.flags);
            how.mode = c.mode;
            how.resolve = c.resolve;
            int fd = static_cast<int>(::syscall(SYS_openat2, c.dir, c.path.c_str(), &how, sizeof how));
            if (c.fd >= 0 && c.fd < 1024) fds[c.fd] = fd;
            break;
        }
        case Call::Openat: {
            int fd = ::openat(c.dir, c.path.c_str(), c.flags, c.mode);
            if (c.fd >= 0 && c.fd < 1024) fds[c.fd] = fd;
            break;
        }
        case Call::Fstatat:
            ::fstatat(c.dir, c.path.c_str(), &st, c.flags);
            break;
        case Call::Stat:
            ::stat(c.path.c_str(), &st);
            break;
        case Call::Lstat:
            ::lstat(c.path.c_str(), &st);
            break;
        case Call::Fstat:
            ::fstat(live(c.fd), &st);
            break;
        case Call::Read:
            ::read(live(c.fd), buffer, std::min(c.count, sizeof buffer));
            break;
        case Call::Close:
            ::close(live(c.fd));
            break;
        case Call::Opendir:
            dirs.emplace_back(c.handle, ::opendir(c.path.c_str()));
            break;
        case Call::Fdopendir:
            dirs.emplace_back(c.handle, ::fdopendir(live(c.fd)));
            break;
        case Call::Readdir:
            if (DIR* d = stream(c.handle)) benchmark::DoNotOptimize(::readdir(d));
            break;
        case Call::Closedir:
            if (DIR* d = stream(c.handle)) ::closedir(d);
            break;
        }
    }
}
} // namespace

extern "C" {
int lstat(const char* path, struct stat* st) {
    ++fsCalls;
    note(Call::Lstat, 0, path, 0, 0, -1, 0, nullptr);
    return real().lstat(path, st);
}
int stat(const char* path, struct stat* st) {
    ++fsCalls;
    note(Call::Stat, 0, path, 0, 0, -1, 0, nullptr);
    return real().stat(path, st);
}
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    ++fsCalls;
    note(Call::Fstatat, dir, path, flags, 0, -1, 0, nullptr);
    return real().fstatat(dir, path, st, flags);
}
int fstat(int fd, struct stat* st) {
    note(Call::Fstat, 0, nullptr, 0, 0, fd, 0, nullptr);
    return real().fstat(fd, st);
}
int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    ++fsCalls;
    int fd = real().open(path, flags, mode);
    note(Call::Open, 0, path, flags, mode, fd, 0, nullptr);
    return fd;
}
int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArgument(flags, ap);
    va_end(ap);
    ++fsCalls;
    int fd = real().openat(dir, path, flags, mode);
    note(Call::Openat, dir, path, flags, mode, fd, 0, nullptr);
    return fd;
}
// Device paths are opened with openat2, which the C library reaches only through syscall.
long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a) v = va_arg(ap, long);
    va_end(ap);
    long r = real().syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    if (number == SYS_openat2) {
        ++fsCalls;
        const auto* how = reinterpret_cast<const open_how*>(a[2]);
        if (recording) [[unlikely]] {
            Call c = with(Call::Openat2, static_cast<int>(a[0]), reinterpret_cast<const char*>(a[1]),
                          static_cast<int>(how->flags), static_cast<mode_t>(how->mode), static_cast<int>(r), 0, nullptr);
            c.resolve = how->resolve;
            recorded.push_back(std::move(c));
        }
    }
    return r;
}
ssize_t read(int fd, void* buf, size_t count) {
    note(Call::Read, 0, nullptr, 0, 0, fd, count, nullptr);
    return real().read(fd, buf, count);
}
int close(int fd) {
    note(Call::Close, 0, nullptr, 0, 0, fd, 0, nullptr);
    return real().close(fd);
}
DIR* opendir(const char* path) {
    ++fsCalls;
    DIR* d = real().opendir(path);
    note(Call::Opendir, 0, path, 0, 0, -1, 0, d);
    return d;
}
DIR* fdopendir(int fd) {
    DIR* d = real().fdopendir(fd);
    note(Call::Fdopendir, 0, nullptr, 0, 0, fd, 0, d);
    return d;
}
dirent* readdir(DIR* d) {
    note(Call::Readdir, 0, nullptr, 0, 0, -1, 0, d);
    return real().readdir(d);
}
int closedir(DIR* d) {
    note(Call::Closedir, 0, nullptr, 0, 0, -1, 0, d);
    return real().closedir(d);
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
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return UIImage::imageWithPixels(w, h, scale, std::move(px));
}

// Times a scene's hooked calls against its stock ones and, in the same iteration,
// the bare replay of the system calls the hooked ones make. The iteration time is
// the extension's own (hooked minus stock); "over_bare" is that time summed over
// the run divided by the bare calls' time summed over the same iterations, so load
// that comes and goes on the machine weighs on both sides alike.
template <class Scene, class Make>
void timeAgainstBareCalls(benchmark::State& state, const Scene& scene, Make make, const std::vector<Call>& bare) {
    long calls = 0;
    double own = 0, bareTime = 0;
    for (auto _ : state) {
        auto stockSubject = make();
        auto subject = make();
        auto t0 = Clock::now();
        scene.stock(stockSubject);
        auto t1 = Clock::now();
        long before = fsCalls;
        scene.hooked(subject);
        auto t2 = Clock::now();
        calls += fsCalls - before;
        replay(bare);
        auto t3 = Clock::now();
        const double extension = seconds(t1, t2) - seconds(t0, t1);
        own += extension;
        bareTime += seconds(t2, t3);
        state.SetIterationTime(std::max(0.0, extension));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fs_calls"] = static_cast<double>(calls) / n;
    state.counters["bare_us"] = bareTime / n * 1e6;
    state.counters["own_us"] = own / n * 1e6;
    state.counters["over_bare"] = bareTime > 0 ? own / bareTime : 0;
}

// One banner showing: context, about to appear, the backdrop's layout and the texts' layout.
struct BannerScene {
    BannerScene() {
        d.put(store::kBannerColour, "ff0000");
        d.put(store::kBannerColourAlpha, "0.8");
        d.put(store::kBannerTextColour, "00ff00");
        context->item_ = objc::make<SBBulletinListItem>();
        context->item_->icon = solid(60, 60, 2, 40, 120, 240);
    }
    std::pair<Strong<SBBannerContextView>, Strong<SBDefaultBannerTextView>> makeViews() const {
        NSAttributedString::Attributes grey{{NSForegroundColorAttributeName, UIColor::grayColor()}};
        auto banner = UIView::create<SBBannerContextView>(CGRectMake(8, 6, 304, 68));
        auto text = objc::make<SBDefaultBannerTextView>();
        text->_primaryTextAttributedString = NSAttributedString::make("Anna", grey);
        text->_secondaryTextAttributedString = NSAttributedString::make("Lunch?", grey);
        return std::pair{banner, text};
    }
    void stock(const std::pair<Strong<SBBannerContextView>, Strong<SBDefaultBannerTextView>>& v) const {
        const auto& pb = parlume::banner::previous();
        objc::callImp(pb.setBannerContextWithReplaceReason, v.first, "setBannerContext:withReplaceReason:"_sel,
                      static_cast<Object*>(context.get()), 0L);
        objc::callImp(pb.noteWillAppear, v.first, "noteWillAppear"_sel);
        objc::callImp(pb._layoutBackdropView, v.first, "_layoutBackdropView"_sel);
        objc::callImp(pb.layoutSubviews, v.second, "layoutSubviews"_sel);
    }
    void hooked(const std::pair<Strong<SBBannerContextView>, Strong<SBDefaultBannerTextView>>& v) const {
        objc::send(v.first, "setBannerContext:withReplaceReason:"_sel, static_cast<Object*>(context.get()), 0L);
        objc::send(v.first, "noteWillAppear"_sel);
        objc::send(v.first, "_layoutBackdropView"_sel);
        objc::send(v.second, "layoutSubviews"_sel);
    }
    std::vector<Call> recordHooked() const {
        hooked(makeViews());
        auto v = makeViews();
        return record([&] { hooked(v); });
    }
    Device d;
    Strong<SBUIBannerContext> context = objc::make<SBUIBannerContext>();
};

void BM_BannerShowingColorStyle(benchmark::State& state) {
    BannerScene scene;
    timeAgainstBareCalls(
        state, scene, [&] { return scene.makeViews(); }, scene.recordHooked());
    state.counters["goal_over_bare"] = 1.15;
}
BENCHMARK(BM_BannerShowingColorStyle)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The baseline of the banner: the system calls its hooks made, replayed bare.
void BM_BannerShowingColorStyleBareCalls(benchmark::State& state) {
    BannerScene scene;
    std::vector<Call> calls = scene.recordHooked();
    for (auto _ : state) replay(calls);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_BannerShowingColorStyleBareCalls)->Unit(benchmark::kMicrosecond);
// Peak resident memory since the last reset, and the reset (Linux's clear_refs "5").
long residentKB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A banner with a saved picture as its tint: Arg 0 a 12-megapixel photo-like PNG
// (4032 x 3024, gradients with noise in the low bits), Arg 1 a compressed picture bomb,
// 8000 x 8000 of one colour in about 265 KB. The time is the hooked banner's appearance
// (first_ms the first one's, which decodes; later_worst_ms the slowest of the others, for
// the same unchanged file); extra_kB the peak memory above the resident memory before it.
// Goal for the bomb: first_ms at most 300, or no later banner paying the decode again
// (later_worst_ms a small fraction of first_ms; pays_once 1 when it is under a tenth).
void BM_BannerWithSavedPicture(benchmark::State& state) {
    Device d;
    const bool bomb = state.range(0) == 1;
    const int w = bomb ? 8000 : 4032, h = bomb ? 8000 : 3024;
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
        uint32_t x = 12345;
        if (bomb)
            for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 12, rgba[i + 1] = 200, rgba[i + 2] = 99, rgba[i + 3] = 255;
        else
            for (size_t i = 0; i < rgba.size(); i += 4) {
                x = x * 1103515245u + 12345u;
                size_t px = i / 4, col = px % static_cast<size_t>(w), row = px / static_cast<size_t>(w);
                rgba[i] = static_cast<uint8_t>(col / 16 + (x >> 29)), rgba[i + 1] = static_cast<uint8_t>(row / 12 + (x >> 30));
                rgba[i + 2] = static_cast<uint8_t>((col + row) / 28 + (x >> 29)), rgba[i + 3] = 255;
            }
        std::vector<uint8_t> png = graphics::encodePNG(rgba.data(), w, h, static_cast<size_t>(w) * 4);
        d.put(store::kBannerImage, std::string(png.begin(), png.end()));
        state.counters["file_kB"] = static_cast<double>(png.size()) / 1024;
    }
    malloc_trim(0);
    long extra = 0;
    double first = -1, laterWorst = 0;
    for (auto _ : state) {
        auto banner = UIView::create<SBBannerContextView>(CGRectMake(8, 6, 304, 68));
        long before = residentKB("VmRSS:");
        resetPeakMemory();
        auto t0 = Clock::now();
        objc::send(banner, "noteWillAppear"_sel);
        auto t1 = Clock::now();
        extra = std::max(extra, residentKB("VmHWM:") - before);
        if (first < 0) first = seconds(t0, t1);
        else laterWorst = std::max(laterWorst, seconds(t0, t1));
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["extra_kB"] = static_cast<double>(extra);
    // The first banner decodes the picture; later ones find its sums by the file's identity.
    state.counters["first_ms"] = first * 1000;
    state.counters["later_worst_ms"] = laterWorst * 1000;
    if (bomb) {
        state.counters["first_goal_ms"] = 300;
        state.counters["pays_once"] = laterWorst < first / 10 ? 1 : 0;
    }
}
BENCHMARK(BM_BannerWithSavedPicture)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One lock-screen cell handed out with the colour style, and the class's two text colours.
struct CellScene {
    CellScene() {
        d.put(store::kLockScreenColour, "00ff00");
        d.put(store::kLockScreenColourAlpha, "0.7");
        d.put(store::kLockScreenTextColour, "fff000");
    }
    static Strong<SBLockScreenNotificationListView> makeList() {
        return UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 400));
    }
    void stock(const Strong<SBLockScreenNotificationListView>& list) const {
        const auto& pl = parlume::lockscreen::previous();
        objc::callImp<Strong<Object>>(pl.tableViewCellForRowAtIndexPath, list, "tableView:cellForRowAtIndexPath:"_sel,
                                      static_cast<Object*>(nullptr), path.get());
        objc::callImp<Strong<Object>>(pl.defaultColorForPrimaryText, cellClass, "defaultColorForPrimaryText"_sel);
        objc::callImp<Strong<Object>>(pl.defaultColorForSecondaryText, cellClass, "defaultColorForSecondaryText"_sel);
    }
    void hooked(const Strong<SBLockScreenNotificationListView>& list) const {
        objc::send<Strong<Object>>(list, "tableView:cellForRowAtIndexPath:"_sel, static_cast<Object*>(nullptr), path.get());
        objc::send<Strong<Object>>(cellClass, "defaultColorForPrimaryText"_sel);
        objc::send<Strong<Object>>(cellClass, "defaultColorForSecondaryText"_sel);
    }
    std::vector<Call> recordHooked() const {
        hooked(makeList());
        auto list = makeList();
        return record([&] { hooked(list); });
    }
    Device d;
    Object* cellClass = objc::objc_getClass("SBLockScreenNotificationCell");
    Strong<NSIndexPath> path = NSIndexPath::indexPathForRow(0, 0);
};

void BM_LockScreenCellColorStyle(benchmark::State& state) {
    CellScene scene;
    timeAgainstBareCalls(
        state, scene, [] { return CellScene::makeList(); }, scene.recordHooked());
    state.counters["goal_over_bare"] = 1.15;
}
BENCHMARK(BM_LockScreenCellColorStyle)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LockScreenCellColorStyleBareCalls(benchmark::State& state) {
    CellScene scene;
    std::vector<Call> calls = scene.recordHooked();
    for (auto _ : state) replay(calls);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_LockScreenCellColorStyleBareCalls)->Unit(benchmark::kMicrosecond);

// A bulletin reaching the banner controller with speech on: the hook returns once
// the sentence is queued; the speaking happens on the speech worker afterwards.
struct SpeechScene {
    SpeechScene() {
        d.put(store::kSpeechToggle, "Rip");
        d.put("/Applications/Mail.app/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                   "<key>CFBundleIdentifier</key><string>com.example.mail</string>"
                                                   "<key>CFBundleName</key><string>Mail</string></dict></plist>\n");
        for (const char* app : {"Calendar", "Messages", "Photos", "Weather"})
            d.put(std::string("/Applications/") + app + ".app/Info.plist",
                  std::string(
                      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.") +
                      app + "</string><key>CFBundleName</key><string>" + app + "</string></dict></plist>\n");
        // Apps are installed long before their notifications come: a file changed in
        // the last instants is read again each time, as its change might not show yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        speech::prepare();
        speech::waitUntilIdle(30);
    }
    ~SpeechScene() { speech::waitUntilIdle(600); }
    void stock(const Strong<BBBulletin>& bulletin) const {
        const auto& ps = parlume::speech::previous();
        objc::callImp(ps.bannerObserverAddBulletinForFeed, controller, "observer:addBulletin:forFeed:"_sel,
                      static_cast<Object*>(nullptr), static_cast<Object*>(bulletin.get()), static_cast<Object*>(nullptr));
    }
    void hooked(const Strong<BBBulletin>& bulletin) const {
        objc::send(controller, "observer:addBulletin:forFeed:"_sel, static_cast<Object*>(nullptr),
                   static_cast<Object*>(bulletin.get()), static_cast<Object*>(nullptr));
    }
    static Strong<BBBulletin> makeBulletin() { return BBBulletin::make("com.example.mail", "Anna", "Lunch?"); }
    // The calls of this thread only: the speech worker's own are counted on neither side.
    std::vector<Call> recordHooked() const {
        hooked(makeBulletin());
        auto bulletin = makeBulletin();
        return record([&] { hooked(bulletin); });
    }
    Device d;
    Strong<SBBulletinBannerController> controller = objc::make<SBBulletinBannerController>();
};

void BM_AddBulletinWithSpeech(benchmark::State& state) {
    SpeechScene scene;
    timeAgainstBareCalls(
        state, scene, [] { return SpeechScene::makeBulletin(); }, scene.recordHooked());
    // Most of the hook's time is the product's own work (the sentence, the utterance,
    // the queue), not file calls: its goal is an absolute one.
    state.counters["goal_own_us"] = 6;
}
BENCHMARK(BM_AddBulletinWithSpeech)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The baseline of the speech hook: the calls its hook made on this thread (the
// speech worker's own are not counted on either side), replayed bare.
void BM_AddBulletinWithSpeechBareCalls(benchmark::State& state) {
    SpeechScene scene;
    std::vector<Call> calls = scene.recordHooked();
    for (auto _ : state) replay(calls);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_AddBulletinWithSpeechBareCalls)->Iterations(40)->Unit(benchmark::kMicrosecond);

// A header layout with auto colour: the dominant colour of its 60 x 60 point icon
// (scale 1 and scale 2) and the resizing of the latest background.
void BM_HeaderLayoutAutoColor(benchmark::State& state) {
    Device d;
    d.put(store::kNotificationAutoColor);
    const auto& pn = parlume::notificationcenter::previous();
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
        long before = fsCalls;
        objc::send(header, "layoutSubviews"_sel);
        auto t2 = Clock::now();
        calls += fsCalls - before;
        state.SetIterationTime(std::max(0.0, seconds(t1, t2) - seconds(t0, t1)));
    }
    state.counters["fs_calls"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeaderLayoutAutoColor)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
