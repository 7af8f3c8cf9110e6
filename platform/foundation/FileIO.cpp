#include "FileIO.h"

#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PARLUME_MAX_TEXT_FILE_BYTES
#define PARLUME_MAX_TEXT_FILE_BYTES 65536
#endif
#ifndef PARLUME_MAX_DATA_FILE_BYTES
#define PARLUME_MAX_DATA_FILE_BYTES 33554432
#endif

namespace fileio {

namespace {

// The first buffer of a read; it doubles as the bytes come in.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kSmallRead = 256;

// Reads a regular file of at most maxBytes into any byte container with resize/data.
// Takes the descriptor (opened with kReadFlags) and closes it.
template <class Buffer>
std::optional<Buffer> readOpened(int descriptor, size_t maxBytes) {
    foundation::UniqueFd owner(descriptor);
    const int fd = owner.get();
    if (fd < 0) return std::nullopt;
    struct stat st;
    // A file that says it is too large is refused unread; one that says less is
    // still read only up to one byte past the limit (it may grow, or lie).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > maxBytes)
        return std::nullopt;
    const size_t ceiling = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    // The size the file claims, plus the byte that tells it grew, is the first
    // guess, so that a small file costs a small buffer. Small files (the
    // preferences are a few bytes) are read on the stack and copied out once.
    size_t capacity = std::min({kFirstChunk, ceiling, static_cast<size_t>(st.st_size) + 1});
    char small[kSmallRead];
    Buffer out;
    char* data = small;
    if (capacity > sizeof small) {
        out.resize(capacity);
        data = reinterpret_cast<char*>(out.data());
    }
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (capacity == ceiling) break;
            capacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
            if (data == small) out.assign(small, small + used);
            out.resize(capacity);
            data = reinterpret_cast<char*>(out.data());
        }
        ssize_t n = ::read(fd, data + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        const size_t asked = capacity - used;
        used += static_cast<size_t>(n);
        // A short read that brings the count to the size fstat gave is the end of
        // a regular file, so the read at the end costs no second call. Files
        // whose size says nothing (those of /proc say 0) read on to the empty read.
        if (static_cast<size_t>(n) < asked && used == static_cast<size_t>(st.st_size)) break;
    }
    owner.reset();
    if (used > maxBytes) return std::nullopt;
    if (data == small) return Buffer(small, small + used);
    out.resize(used);
    return out;
}

std::string folderOf(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string nameOf(const std::string& p) {
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool writeAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Replaces the last six characters of tmp with random ones of [A-Za-z0-9].
void fillTemplate(std::string& tmp) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^ static_cast<uint64_t>(::getpid()) << 32};
    uint64_t bits = generator();
    for (size_t i = tmp.size() - 6; i < tmp.size(); ++i, bits >>= 6) tmp[i] = kChars[(bits & 63) % 62];
}

bool isTemplateChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Makes a folder's entries (a rename into it) durable.
void syncFolderAt(int dir, const std::string& folder) {
    foundation::UniqueFd dfd(::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd) ::fsync(dfd.get());
}

template <class Buffer>
std::optional<Buffer> readInto(int dir, const char* path, size_t maxBytes) {
    return readOpened<Buffer>(::openat(dir, path, kReadFlags), maxBytes);
}

} // namespace

size_t maxTextFileBytes() { return static_cast<size_t>(PARLUME_MAX_TEXT_FILE_BYTES); }
size_t maxDataFileBytes() { return static_cast<size_t>(PARLUME_MAX_DATA_FILE_BYTES); }

std::optional<std::vector<unsigned char>> readRegularFile(const std::string& hostPath, size_t maxBytes) {
    return readInto<std::vector<unsigned char>>(AT_FDCWD, hostPath.c_str(), maxBytes);
}

std::optional<std::string> readRegularFileText(const std::string& hostPath, size_t maxBytes) {
    return readInto<std::string>(AT_FDCWD, hostPath.c_str(), maxBytes);
}

std::optional<std::vector<unsigned char>> readOpenedFile(int fd, size_t maxBytes) {
    return readOpened<std::vector<unsigned char>>(fd, maxBytes);
}

std::optional<std::string> readOpenedFileText(int fd, size_t maxBytes) { return readOpened<std::string>(fd, maxBytes); }

std::optional<std::vector<unsigned char>> readRegularFileAt(int dir, const char* path, size_t maxBytes) {
    if (!path) return std::nullopt;
    return readInto<std::vector<unsigned char>>(dir, path, maxBytes);
}

std::optional<std::string> readRegularFileTextAt(int dir, const char* path, size_t maxBytes) {
    if (!path) return std::nullopt;
    return readInto<std::string>(dir, path, maxBytes);
}

std::string temporaryNamePrefix(const std::string& name) {
    // "." + name + ".tmp-" + "XXXXXX" must fit NAME_MAX.
    constexpr size_t overhead = 1 + 5 + 6;
    std::string n = name.size() + overhead > NAME_MAX ? name.substr(0, NAME_MAX - overhead) : name;
    return "." + n + ".tmp-";
}

bool isTemporaryName(std::string_view name) {
    constexpr std::string_view marker = ".tmp-";
    if (name.size() < 1 + marker.size() + 6 || name[0] != '.') return false;
    std::string_view tail = name.substr(name.size() - 6);
    for (char c : tail)
        if (!isTemplateChar(c)) return false;
    return name.substr(name.size() - 6 - marker.size(), marker.size()) == marker;
}

bool writeFileAtomically(const std::string& hostPath, std::span<const unsigned char> bytes) {
    return writeFileAtomicallyAt(AT_FDCWD, hostPath.c_str(), bytes);
}

bool writeFileAtomically(const std::string& hostPath, std::string_view text) {
    return writeFileAtomically(hostPath,
                               std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

bool writeFileAtomicallyAt(int dir, const char* path, std::span<const unsigned char> bytes) {
    if (!path) return false;
    const std::string target = path;
    std::string name = nameOf(target);
    if (name.empty() || name == "." || name == "..") return false;
    std::string folder = folderOf(target);
    std::string tmp = (folder == "/" ? "" : folder) + "/" + temporaryNamePrefix(name) + "XXXXXX";
    // What killed writers left here goes before this one adds its own.
    removeStaleTemporariesAt(dir, folder, kStaleTemporarySeconds);
    // Created exclusively (O_EXCL) with mode 0600, as mkostemp does, but relative to dir.
    foundation::UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        fillTemplate(tmp);
        fd.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd && errno != EEXIST) return false;
    }
    if (!fd) return false;
    bool ok = writeAll(fd.get(), bytes.data(), bytes.size()) && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0;
    ok = fd.close().ok() && ok;
    // rename replaces whatever entry is at the target (a link included) and
    // fails on a directory there.
    if (ok && ::renameat(dir, tmp.c_str(), dir, path) == 0) {
        syncFolderAt(dir, folder);
        return true;
    }
    int saved = errno;
    ::unlinkat(dir, tmp.c_str(), 0);
    errno = saved;
    return false;
}

bool writeFileAtomicallyAt(int dir, const char* path, std::string_view text) {
    return writeFileAtomicallyAt(
        dir, path, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

size_t removeStaleTemporaries(const std::string& hostDir, double minAgeSeconds) {
    return removeStaleTemporariesAt(AT_FDCWD, hostDir, minAgeSeconds);
}

size_t removeStaleTemporariesAt(int dirFd, const std::string& folder, double minAgeSeconds) {
    foundation::DirStream dir =
        foundation::openDirStream(foundation::UniqueFd(::openat(dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir) return 0;
    const int dfd = ::dirfd(dir.get());
    timespec nowTs;
    ::clock_gettime(CLOCK_REALTIME, &nowTs);
    double now = static_cast<double>(nowTs.tv_sec) + nowTs.tv_nsec * 1e-9;
    size_t removed = 0;
    while (dirent* e = ::readdir(dir.get())) {
        if (!isTemporaryName(e->d_name)) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        double changed = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
        if (minAgeSeconds > 0 && now - changed < minAgeSeconds) continue;
        if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    return removed;
}

} // namespace fileio
