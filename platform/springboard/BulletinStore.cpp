#include "BulletinStore.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

// The folder of the store's file ("." for a bare name) and the file's name in it.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
const char* nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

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
size_t maxFileBytes() {
    return std::min<size_t>(fileio::maxDataFileBytes(), BulletinStore::kMaxBulletins * 3 * sbcontrol::kMaxRequestBytes);
}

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

namespace {

// A journal line that changes a kept bulletin: "replace ID TITLE MESSAGE" or "remove ID".
struct Change {
    long id = 0;
    bool remove = false;
    sbcontrol::Field title, message;
};

std::optional<long> parseID(std::string_view word) {
    std::optional<sbcontrol::Field> f = sbcontrol::decodeField(word);
    if (!f || !*f || (*f)->empty()) return std::nullopt;
    char* end = nullptr;
    long id = std::strtol((*f)->c_str(), &end, 10);
    if (*end || id <= 0) return std::nullopt;
    return id;
}

std::optional<Change> parseChange(std::string_view line) {
    std::vector<std::string_view> w = words(line);
    Change c;
    if (w.size() == 2 && w[0] == "remove") {
        c.remove = true;
    } else if (w.size() == 4 && w[0] == "replace") {
        auto title = sbcontrol::decodeField(w[2]), message = sbcontrol::decodeField(w[3]);
        if (!title || !message) return std::nullopt;
        c.title = std::move(*title);
        c.message = std::move(*message);
    } else {
        return std::nullopt;
    }
    std::optional<long> id = parseID(w[1]);
    if (!id) return std::nullopt;
    c.id = *id;
    return c;
}

} // namespace

std::vector<StoredBulletin> readStoredBulletins(std::string_view text) {
    std::vector<StoredBulletin> kept;
    std::unordered_map<long, size_t> at; // id -> index in kept
    size_t removed = 0;
    size_t start = 0;
    // Only whole lines count: the last one may have been cut short.
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        std::string_view line = text.substr(start, nl - start);
        if (auto b = parseStoredBulletin(line)) {
            // A number seen again (a damaged file) stands for the later bulletin.
            if (auto it = at.find(b->id); it != at.end()) {
                kept[it->second].id = 0;
                ++removed;
            }
            at[b->id] = kept.size();
            kept.push_back(std::move(*b));
        } else if (auto c = parseChange(line)) {
            auto it = at.find(c->id);
            if (it == at.end()) continue;
            StoredBulletin& k = kept[it->second];
            if (c->remove) {
                k.id = 0;
                ++removed;
                at.erase(it);
            } else {
                k.title = std::move(c->title);
                k.message = std::move(c->message);
            }
        }
    }
    // Removed ones are marked with id 0 and go in one pass.
    if (removed) std::erase_if(kept, [](const StoredBulletin& b) { return b.id == 0; });
    return kept;
}

std::vector<StoredBulletin> BulletinStore::open(const std::string& hostPath) {
    path_ = hostPath;
    kept_.clear();
    // A file in the device is reached as the device reaches it: no link leads out of the root.
    device::makeHostFolders(folderOf(hostPath));
    std::optional<std::vector<unsigned char>> bytes = device::readHostFile(hostPath, maxFileBytes());
    if (bytes) kept_ = readStoredBulletins(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (kept_.size() > kMaxBulletins) kept_.erase(kept_.begin(), kept_.end() - kMaxBulletins);
    rewrite();
    return kept_;
}

bool BulletinStore::append(const StoredBulletin& b) {
    if (path_.empty()) return false;
    kept_.push_back(b);
    return record(formatStoredBulletin(b));
}

bool BulletinStore::replace(long id, const sbcontrol::Field& title, const sbcontrol::Field& message) {
    StoredBulletin* k = path_.empty() ? nullptr : find(id);
    if (!k) return true;
    k->title = title;
    k->message = message;
    return record(sbcontrol::formatLine("replace", {std::to_string(id), title, message}));
}

bool BulletinStore::remove(long id) {
    if (path_.empty() || !find(id)) return true;
    std::erase_if(kept_, [&](const StoredBulletin& k) { return k.id == id; });
    return record(sbcontrol::formatLine("remove", {std::to_string(id)}));
}

StoredBulletin* BulletinStore::find(long id) {
    // The newest are the likeliest to change.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

bool BulletinStore::record(const std::string& text) {
    // Past twice the limit of lines the file is compacted, so that changes stay cheap
    // on average and the file small.
    if (lines_ + 1 > 2 * kMaxBulletins) {
        if (kept_.size() > kMaxBulletins) kept_.erase(kept_.begin(), kept_.end() - kMaxBulletins);
        return rewrite();
    }
    foundation::UniqueFd fd(
        device::openHostPath(path_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string line = text + "\n";
    ssize_t n;
    while ((n = ::write(fd.get(), line.data(), line.size())) < 0 && errno == EINTR) {}
    bool ok = n == static_cast<ssize_t>(line.size());
    fd.reset();
    if (ok) ++lines_;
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

bool BulletinStore::rewrite() {
    if (path_.empty()) return false;
    std::string text;
    for (const StoredBulletin& b : kept_) text += formatStoredBulletin(b) + "\n";
    const std::string folder = folderOf(path_);
    foundation::UniqueFd dir(device::openHostPath(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return false;
    if (!fileio::writeFileAtomicallyAt(dir.get(), nameOf(path_), std::string_view(text))) return false;
    lines_ = kept_.size();
    return true;
}
