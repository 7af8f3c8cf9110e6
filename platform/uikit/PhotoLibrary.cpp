#include "PhotoLibrary.h"

#include "platform/foundation/Device.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;

namespace photolibrary {

namespace {

bool isPictureName(const std::string& name) {
    size_t dot = name.rfind('.');
    // A dot in first place marks a hidden file, not an extension, so ".png" is refused.
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

} // namespace

bool isAvailable() {
    std::error_code ec;
    return fs::is_directory(device::path(kFolder), ec);
}

std::vector<std::string> pictures() {
    struct Entry {
        long long sec;
        long nsec;
        std::string name;
    };
    std::vector<Entry> found;
    std::error_code ec;
    const std::string folder = device::path(kFolder);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isPictureName(name)) continue;
        struct stat st {};
        // The entry itself, not what a link points at: the library holds files only.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec, std::move(name)});
    }
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.sec, a.nsec, a.name) > std::tie(b.sec, b.nsec, b.name); });
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& e : found) out.push_back(std::string(kFolder) + e.name);
    return out;
}

} // namespace photolibrary
