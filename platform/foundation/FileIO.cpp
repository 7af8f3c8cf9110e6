#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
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

// Reads a regular file of at most maxBytes into any byte container with resize/data.
template <class Buffer>
std::optional<Buffer> readInto(const std::string& hostPath, size_t maxBytes) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    // A file that says it is too large is refused unread; one that says less is
    // still read only up to one byte past the limit (it may grow, or lie).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    const size_t ceiling = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    Buffer out;
    size_t capacity = std::min(kFirstChunk, ceiling);
    out.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (capacity == ceiling) break;
            capacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
            out.resize(capacity);
        }
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (used > maxBytes) return std::nullopt;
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
        if (w == 0) { errno = ENOSPC; return false; }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool isTemplateChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Makes a folder's entries (a rename into it) durable.
void syncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

} // namespace

size_t maxTextFileBytes() { return static_cast<size_t>(PARLUME_MAX_TEXT_FILE_BYTES); }
size_t maxDataFileBytes() { return static_cast<size_t>(PARLUME_MAX_DATA_FILE_BYTES); }

std::optional<std::vector<unsigned char>> readRegularFile(const std::string& hostPath, size_t maxBytes) {
    return readInto<std::vector<unsigned char>>(hostPath, maxBytes);
}

std::optional<std::string> readRegularFileText(const std::string& hostPath, size_t maxBytes) {
    return readInto<std::string>(hostPath, maxBytes);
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
    for (char c : tail) if (!isTemplateChar(c)) return false;
    return name.substr(name.size() - 6 - marker.size(), marker.size()) == marker;
}

bool writeFileAtomically(const std::string& hostPath, std::span<const unsigned char> bytes) {
    std::string name = nameOf(hostPath);
    if (name.empty() || name == "." || name == "..") return false;
    std::string folder = folderOf(hostPath);
    std::string tmp = (folder == "/" ? "" : folder) + "/" + temporaryNamePrefix(name) + "XXXXXX";
    // What killed writers left here goes before this one adds its own.
    removeStaleTemporaries(folder, kStaleTemporarySeconds);
    // mkostemp creates the file exclusively (O_EXCL) with mode 0600.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces whatever entry is at the target (a link included) and
    // fails on a directory there.
    if (ok && ::rename(tmp.c_str(), hostPath.c_str()) == 0) {
        syncFolder(folder);
        return true;
    }
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return false;
}

bool writeFileAtomically(const std::string& hostPath, std::string_view text) {
    return writeFileAtomically(hostPath, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

size_t removeStaleTemporaries(const std::string& hostDir, double minAgeSeconds) {
    int dfd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) { ::close(dfd); return 0; }
    timespec nowTs;
    ::clock_gettime(CLOCK_REALTIME, &nowTs);
    double now = static_cast<double>(nowTs.tv_sec) + nowTs.tv_nsec * 1e-9;
    size_t removed = 0;
    while (dirent* e = ::readdir(dir)) {
        if (!isTemporaryName(e->d_name)) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        double changed = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
        if (minAgeSeconds > 0 && now - changed < minAgeSeconds) continue;
        if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace fileio
