#include "SpeechJournal.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/UniqueFd.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace speech::detail {

namespace {

// Low byte first, as WAV wants it, whatever the byte order of the host: 0x1234 goes out as 34 12.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write() may take fewer bytes than offered; the loop goes on from where it stopped.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "0042.wav" → 42; anything else → 0.
unsigned long wavNumber(const char* name) {
    size_t len = std::strlen(name);
    // Asks for at least one character before the ending, so ".wav" alone gives 0. The length test
    // also keeps name + len - 4 inside the string.
    if (len < 5 || std::strcmp(name + len - 4, ".wav") != 0) return 0;
    unsigned long n = 0;
    for (size_t i = 0; i + 4 < len; ++i) {
        // The bound is tested before the multiplication: n is at most 100000000 here, so the next
        // value is at most 1000000009 and fits an unsigned long of 32 bits.
        if (name[i] < '0' || name[i] > '9' || n > 100000000ul) return 0;
        n = n * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return n;
}

// The folder's entries, read through a descriptor of it (which stays open).
foundation::DirStream listFolder(int dir) {
    return foundation::openDirStream(foundation::UniqueFd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

unsigned long highestWavNumber(int dir) {
    unsigned long highest = 0;
    if (foundation::DirStream d = listFolder(dir))
        while (dirent* e = ::readdir(d.get())) highest = std::max(highest, wavNumber(e->d_name));
    return highest;
}

// The journal's folders as the device reaches them: a link in the device leads
// inside it, never out (the host paths name folders inside the device root).
foundation::UniqueFd openFolder(const std::string& hostFolder) {
    return foundation::UniqueFd(device::openHostPath(hostFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Creates a new temporary file in dir, as mkstemp does but relative to the folder's
// descriptor; its name goes to name. Empty on failure.
foundation::UniqueFd makeTemporary(int dir, std::string& name) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^ static_cast<uint64_t>(::getpid()) << 32};
    const std::string prefix = fileio::temporaryNamePrefix("speech.wav");
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        uint64_t bits = generator();
        for (int i = 0; i < 6; ++i, bits >>= 6) name.push_back(kChars[(bits & 63) % 62]);
        foundation::UniqueFd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST) return fd;
    }
    return foundation::UniqueFd();
}

std::string numberedName(unsigned long n) {
    char name[32];
    // Four digits are the least, not the most: 42 gives 0042.wav and 12345 gives 12345.wav.
    // wavNumber reads both back.
    std::snprintf(name, sizeof name, "%04lu.wav", n);
    return name;
}

} // namespace

std::string wavBytes(const std::vector<int16_t>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16); // format chunk size
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * 2); // bytes per second
    put16(out, 2);                                     // bytes per frame
    put16(out, 16);                                    // bits per sample
    out += "data";
    put32(out, dataBytes);
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

bool makeFolders(const std::string& hostFolder) { return device::makeHostFolders(hostFolder); }

std::string writeNumberedWav(const std::string& hostFolder, const std::vector<int16_t>& samples, int sampleRate) {
    if (!makeFolders(hostFolder)) return {};
    const std::string bytes = wavBytes(samples, sampleRate);

    // Written under a temporary name, then linked to the number: link() refuses
    // a taken name, so processes sharing the folder never overwrite each other
    // and a reader never sees half a file.
    // Every call below is relative to the folder as reached inside the device.
    const foundation::UniqueFd folder = openFolder(hostFolder);
    const int dir = folder.get();
    if (dir < 0) return {};
    // What writers killed before their link left here goes first.
    fileio::removeStaleTemporariesAt(dir, ".", fileio::kStaleTemporarySeconds);
    std::string tmp;
    foundation::UniqueFd fd = makeTemporary(dir, tmp);
    if (!fd) return {};
    bool ok = ::fchmod(fd.get(), 0644) == 0 && writeAll(fd.get(), bytes.data(), bytes.size());
    ok = fd.close().ok() && ok;
    if (!ok) {
        ::unlinkat(dir, tmp.c_str(), 0);
        return {};
    }

    std::string name;
    unsigned long n = highestWavNumber(dir) + 1;
    for (int attempt = 0; attempt < 1000; ++attempt, ++n) {
        std::string candidate = numberedName(n);
        if (::linkat(dir, tmp.c_str(), dir, candidate.c_str(), 0) == 0) {
            name = candidate;
            break;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: claim the name exclusively and write in place.
        foundation::UniqueFd out(::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!out) {
            if (errno == EEXIST) continue;
            break;
        }
        bool written = writeAll(out.get(), bytes.data(), bytes.size());
        written = out.close().ok() && written;
        if (written) name = candidate;
        else ::unlinkat(dir, candidate.c_str(), 0);
        break;
    }
    ::unlinkat(dir, tmp.c_str(), 0);
    return name;
}

std::string journalLine(const SpokenEntry& e, int sampleRate, size_t sampleCount) {
    nlohmann::json j;
    j["text"] = e.text;
    j["rate"] = e.rate;
    j["wpm"] = wordsPerMinute(e.rate);
    j["category"] = e.category;
    j["options"] = e.options;
    j["active"] = e.active;
    j["wav"] = e.wavPath;
    j["sampleRate"] = sampleRate;
    j["samples"] = sampleCount;
    j["time"] = e.time;
    j["firstSampleDelay"] = e.firstSampleDelay;
    if (e.stopped) j["stopped"] = true;
    if (e.skipped) j["skipped"] = true;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool appendLine(const std::string& hostFile, const std::string& line) {
    auto slash = hostFile.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(hostFile.substr(0, slash))) return false;
    foundation::UniqueFd fd(device::openHostPath(hostFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) return false;
    std::string whole = line;
    whole.push_back('\n');
    // One write call: with O_APPEND the kernel places it whole at the end.
    ssize_t n;
    do n = ::write(fd.get(), whole.data(), whole.size());
    while (n < 0 && errno == EINTR);
    bool ok = n == static_cast<ssize_t>(whole.size());
    ok = fd.close().ok() && ok;
    return ok;
}

size_t pruneWavs(const std::string& hostFolder, size_t maxFiles, unsigned long long maxBytes) {
    struct Wav {
        unsigned long number;    // its journal number
        unsigned long long size; // its bytes
        std::string name;        // its file name
    };
    std::vector<Wav> wavs;
    const foundation::UniqueFd folder = openFolder(hostFolder);
    const int dir = folder.get();
    if (dir < 0) return 0;
    if (foundation::DirStream d = listFolder(dir)) {
        while (dirent* e = ::readdir(d.get())) {
            unsigned long n = wavNumber(e->d_name);
            struct stat st;
            if (n == 0 || ::fstatat(dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            wavs.push_back({n, static_cast<unsigned long long>(st.st_size), e->d_name});
        }
    }
    // Newest first: each is kept while both budgets allow it.
    std::sort(wavs.begin(), wavs.end(), [](const Wav& a, const Wav& b) { return a.number > b.number; });
    size_t kept = 0, removed = 0;
    unsigned long long bytes = 0;
    bool full = false; // a newer file reached a budget: every older one goes
    for (const Wav& w : wavs) {
        full = full || kept >= maxFiles || bytes + w.size > maxBytes;
        if (!full) {
            ++kept;
            bytes += w.size;
        } else if (::unlinkat(dir, w.name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace speech::detail

namespace speech {

namespace {

// Reads one field into out when present; false when present with the wrong type.
bool readString(const nlohmann::json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    // A missing key leaves out as the caller set it, so the defaults of SpokenEntry stand.
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readNumber(const nlohmann::json& j, const char* key, double& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

bool readBool(const nlohmann::json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool entryFrom(std::string_view line, SpokenEntry& e) {
    nlohmann::json j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto text = j.find("text");
    if (text == j.end() || !text->is_string()) return false;
    e.text = text->get<std::string>();

    double rate = e.rate;
    if (!readNumber(j, "rate", rate) || rate < -1e6 || rate > 1e6) return false;
    e.rate = static_cast<float>(rate);
    if (auto it = j.find("options"); it != j.end()) {
        if (!it->is_number_unsigned() || it->get<uint64_t>() > std::numeric_limits<unsigned long>::max()) return false;
        e.options = static_cast<unsigned long>(it->get<uint64_t>());
    }
    return readString(j, "category", e.category) && readString(j, "wav", e.wavPath) && readBool(j, "active", e.active) &&
           readBool(j, "stopped", e.stopped) && readBool(j, "skipped", e.skipped) && readNumber(j, "time", e.time) &&
           readNumber(j, "firstSampleDelay", e.firstSampleDelay);
}

} // namespace

std::vector<SpokenEntry> parseJournal(std::string_view text) {
    std::vector<SpokenEntry> out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a newline, end is npos and substr takes the rest, so a last line lacking its
        // newline is still read.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        // A fresh entry for each line, so fields missing here cannot carry over values from the
        // line before.
        SpokenEntry e;
        if (entryFrom(line, e)) out.push_back(std::move(e));
    }
    return out;
}

} // namespace speech
