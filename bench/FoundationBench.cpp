// File figures of the foundation module: the presence test and a 6-byte
// whole-file read, each beside the bare system calls on the same file in the
// same run (by the host path, and below the device root's descriptor as on the
// phone), and an atomic 6-byte write.
#include "bench/TemporaryRoot.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* const kFile = "/var/mobile/Library/Preferences/Parlume/BannerColour.txt";

// A device root with one 6-byte preference file, made once.
struct Device : benchdevice::TemporaryRoot {
    Device() : TemporaryRoot("parlume-bench") {
        std::filesystem::create_directories(root + "/var/mobile/Library/Preferences/Parlume");
        std::ofstream(device::path(kFile)) << "ff00aa";
    }
};

Device& dev() {
    static Device d;
    return d;
}

void BM_PresenceTest(benchmark::State& s) {
    dev();
    NSFileManager* fm = NSFileManager::defaultManager();
    for (auto _ : s) benchmark::DoNotOptimize(fm->fileExistsAtPath(kFile));
}
BENCHMARK(BM_PresenceTest);

void BM_PresenceBareLstat(benchmark::State& s) {
    std::string p = device::path((dev(), kFile));
    for (auto _ : s) {
        struct stat st;
        benchmark::DoNotOptimize(lstat(p.c_str(), &st));
    }
}
BENCHMARK(BM_PresenceBareLstat);

void BM_ReadText6Bytes(benchmark::State& s) {
    dev();
    for (auto _ : s) benchmark::DoNotOptimize(NSString::stringWithContentsOfFile(kFile));
}
BENCHMARK(BM_ReadText6Bytes);

// The same text without the string object, as the preference store reads it.
void BM_ReadTextPlain6Bytes(benchmark::State& s) {
    dev();
    for (auto _ : s) benchmark::DoNotOptimize(NSString::asciiContentsOfFile(kFile));
}
BENCHMARK(BM_ReadTextPlain6Bytes);

void BM_ReadBytes6Bytes(benchmark::State& s) {
    std::string p = device::path((dev(), kFile));
    for (auto _ : s) benchmark::DoNotOptimize(fileio::readRegularFile(p, fileio::maxTextFileBytes()));
}
BENCHMARK(BM_ReadBytes6Bytes);

void BM_ReadBareOpenReadClose(benchmark::State& s) {
    std::string p = device::path((dev(), kFile));
    for (auto _ : s) {
        char buf[64];
        int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = read(fd, buf, sizeof buf);
        close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_ReadBareOpenReadClose);

// The rest of a whole-file read, bare, on a file just opened: fstat, read, close.
void readOpened(int fd) {
    char buf[64];
    struct stat st;
    fstat(fd, &st);
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
}

// The calls of a whole-file read, bare: open (relative to dir), fstat, read, close.
void readBare(int dir, const char* p) { readOpened(openat(dir, p, O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

// The same read opened as device paths are, kept inside the root by the kernel.
int openInRoot(int dir, const char* p, int flags) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, dir, p, &how, sizeof how));
}
void readBareInRoot(int dir, const char* p) { readOpened(openInRoot(dir, p, O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

// The same calls plus the fstat that tells a regular file from a FIFO or device.
void BM_ReadBareOpenFstatReadClose(benchmark::State& s) {
    std::string p = device::path((dev(), kFile));
    for (auto _ : s) readBare(AT_FDCWD, p.c_str());
}
BENCHMARK(BM_ReadBareOpenFstatReadClose);

// The same calls as the phone makes them, on the path below the device root's
// descriptor: what the device paths cost without the simulation's long prefix.
// A descriptor of the device root, as the phone's "/" would be.
int rootDir() {
    static int fd = open(dev().root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

void BM_PresenceBareFstatatBelowRoot(benchmark::State& s) {
    int dir = rootDir();
    const char* p = kFile + 1;
    for (auto _ : s) {
        struct stat st;
        benchmark::DoNotOptimize(fstatat(dir, p, &st, AT_SYMLINK_NOFOLLOW));
    }
}
BENCHMARK(BM_PresenceBareFstatatBelowRoot);

void BM_ReadBareOpenatFstatReadCloseBelowRoot(benchmark::State& s) {
    int dir = rootDir();
    for (auto _ : s) readBare(dir, kFile + 1);
}
BENCHMARK(BM_ReadBareOpenatFstatReadCloseBelowRoot);

// What keeping the walk inside the root costs: a presence test and a read as the
// platform makes them (openat2 with RESOLVE_IN_ROOT), beside the plain calls above.
void BM_PresenceBareOpenat2CloseBelowRoot(benchmark::State& s) {
    int dir = rootDir();
    const char* p = kFile + 1;
    for (auto _ : s) {
        int fd = openInRoot(dir, p, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        benchmark::DoNotOptimize(fd);
    }
}
BENCHMARK(BM_PresenceBareOpenat2CloseBelowRoot);

void BM_ReadBareOpenat2FstatReadCloseBelowRoot(benchmark::State& s) {
    int dir = rootDir();
    for (auto _ : s) readBareInRoot(dir, kFile + 1);
}
BENCHMARK(BM_ReadBareOpenat2FstatReadCloseBelowRoot);

// The store's read and the bare calls below the root (opened inside it, as the store's
// are) taking turns in each iteration,
// so that load that comes and goes weighs on both: "over_bare" is their ratio.
void BM_ReadTextPlainOverBareCalls(benchmark::State& s) {
    dev();
    int dir = rootDir();
    const char* p = kFile + 1;
    using Clock = std::chrono::steady_clock;
    double plain = 0, bare = 0;
    for (auto _ : s) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(NSString::asciiContentsOfFile(kFile));
        auto t1 = Clock::now();
        readBareInRoot(dir, p);
        auto t2 = Clock::now();
        plain += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
    }
    s.counters["over_bare"] = bare > 0 ? plain / bare : 0;
}
BENCHMARK(BM_ReadTextPlainOverBareCalls);

void BM_AtomicWrite6Bytes(benchmark::State& s) {
    dev();
    auto text = NSString::string("00ff00");
    for (auto _ : s) benchmark::DoNotOptimize(text->writeToFile(kFile, true));
}
BENCHMARK(BM_AtomicWrite6Bytes)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
