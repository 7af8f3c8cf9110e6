/*
 * Keeps the bulletins in memory and mirrors them in a text file. open() must come first, because
 * it sets the path that every write needs; it loads the lines that parse, trims them and writes
 * them back. After that append() usually adds one line, while removals change the list and then
 * rewrite the whole file.
 */
#include "BulletinStore.h"

#include "platform/foundation/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Adjacent or trailing spaces give empty words, which decodeField() rejects, so a line with
// doubled spaces is malformed. The views point into the caller's line.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= line.size()) {
        size_t sp = line.find(' ', start);
        if (sp == std::string_view::npos) sp = line.size();
        out.push_back(line.substr(start, sp - start));
        start = sp + 1;
    }
    return out;
}

// The file's largest size: kMaxBulletins lines of requests' largest texts, and some.
size_t maxFileBytes() { return std::min<size_t>(fileio::maxDataFileBytes(), BulletinStore::kMaxBulletins * 3 * sbcontrol::kMaxRequestBytes); }

} // namespace

std::string formatStoredBulletin(const StoredBulletin& b) {
    char date[32];
    // Seventeen significant digits are enough for strtod() to give back exactly the same double.
    std::snprintf(date, sizeof date, "%.17g", b.date);
    return sbcontrol::formatLine("bulletin", {std::to_string(b.id), std::string(date), b.section, b.title, b.message});
}

std::optional<StoredBulletin> parseStoredBulletin(std::string_view line) {
    std::vector<std::string_view> w = words(line);
    // Six words: the tag, then number, date, section, title and message, which land in f[0] to
    // f[4].
    if (w.size() != 6 || w[0] != "bulletin") return std::nullopt;
    std::optional<sbcontrol::Field> f[5];
    for (int i = 0; i < 5; ++i) {
        f[i] = sbcontrol::decodeField(w[static_cast<size_t>(i) + 1]);
        if (!f[i]) return std::nullopt;
    }
    // Number and date may not be absent; the three texts may.
    if (!*f[0] || !*f[1]) return std::nullopt;
    StoredBulletin b;
    char* end = nullptr;
    b.id = std::strtol((*f[0])->c_str(), &end, 10);
    if (*end || b.id <= 0) return std::nullopt;
    b.date = std::strtod((*f[1])->c_str(), &end);
    if (*end || !std::isfinite(b.date)) return std::nullopt;
    b.section = std::move(*f[2]);
    b.title = std::move(*f[3]);
    b.message = std::move(*f[4]);
    return b;
}

std::vector<StoredBulletin> BulletinStore::open(const std::string& hostPath) {
    path_ = hostPath;
    kept_.clear();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), ec);
    std::optional<std::string> text = fileio::readRegularFileText(hostPath, maxFileBytes());
    if (text) {
        size_t start = 0;
        // Only whole lines count: the last one may have been cut short.
        for (size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1)
            if (auto b = parseStoredBulletin(std::string_view(*text).substr(start, nl - start))) kept_.push_back(std::move(*b));
    }
    if (kept_.size() > kMaxBulletins) kept_.erase(kept_.begin(), kept_.end() - kMaxBulletins);
    rewrite();
    return kept_;
}

// The bulletin joins kept_ before the file is touched, so after a failed write the next successful
// rewrite still stores it.
bool BulletinStore::append(const StoredBulletin& b) {
    if (path_.empty()) return false;
    kept_.push_back(b);
    // Past twice the limit the file is compacted, so appends stay cheap on average.
    if (kept_.size() > 2 * kMaxBulletins) {
        // At bulletin 4001 the oldest 2001 go and 2000 remain, so the next compaction is 2001
        // appends away.
        kept_.erase(kept_.begin(), kept_.end() - kMaxBulletins);
        return rewrite();
    }
    // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps the open from hanging
    // on a FIFO; fstat() then admits regular files only.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { ::close(fd); return false; }
    std::string line = formatStoredBulletin(b) + "\n";
    ssize_t n;
    while ((n = ::write(fd, line.data(), line.size())) < 0 && errno == EINTR) {}
    bool ok = n == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

bool BulletinStore::removeAll() {
    kept_.clear();
    return rewrite();
}

bool BulletinStore::removeApp(const std::string& section) {
    std::erase_if(kept_, [&](const StoredBulletin& b) { return b.section == sbcontrol::Field{section}; });
    return rewrite();
}

// Writes out kept_ as it stands, so callers change the list first. Without a path, that is before
// open(), it returns false.
bool BulletinStore::rewrite() {
    if (path_.empty()) return false;
    std::string text;
    for (const StoredBulletin& b : kept_) text += formatStoredBulletin(b) + "\n";
    return fileio::writeFileAtomically(path_, std::string_view(text));
}
