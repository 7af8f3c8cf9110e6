#include "Substrate.h"

#include <dirent.h>
#include <dlfcn.h>
#include <plist/plist.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

void MSHookMessageEx(objc::Class* cls, objc::SEL sel, objc::IMP replacement, objc::IMP* previous) {
    if (!cls || !sel || !replacement) return;
    objc::Method* m = objc::class_lookupMethod(cls, sel);
    // The hook keeps the method's own encoding; a replacement of another C++ type is refused by the runtime.
    std::string types = m ? m->types : std::string();
    if (!m) {
        // Nothing is installed for a method that does not exist; the emptied slot tells the caller
        // so.
        if (previous) *previous = {};
        return;
    }
    objc::IMP old = objc::class_replaceMethod(cls, sel, replacement, types);
    if (previous) *previous = old;
}

namespace substrate {

namespace {

bool arrayHolds(plist_t array, const std::string& value) {
    // An empty value matches nothing, so a process without a bundle identifier is not selected by
    // an empty entry.
    if (!array || plist_get_node_type(array) != PLIST_ARRAY || value.empty()) return false;
    uint32_t n = plist_array_get_size(array);
    for (uint32_t i = 0; i < n; ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (plist_get_node_type(item) != PLIST_STRING) continue;
        char* s = nullptr;
        plist_get_string_val(item, &s);
        bool match = s && value == s;
        // The plist library hands out a copy that the caller must free, so the comparison comes
        // first.
        std::free(s);
        if (match) return true;
    }
    return false;
}

// The filter's bytes; empty for a missing, unreadable or oversized file, or one
// that is not a regular file (a FIFO in the folder cannot block the load).
std::vector<unsigned char> readAll(const std::string& path) {
    auto bytes = fileio::readRegularFile(path, fileio::maxTextFileBytes());
    return bytes ? std::move(*bytes) : std::vector<unsigned char>{};
}

// A host path inside the device root as the device sees it: every link on the way
// resolved inside the root, nothing when it leads nowhere there. Paths outside the
// root are the host's own and stay as they are.
std::optional<std::string> inDevice(const std::string& host) {
    std::optional<std::string> devicePath = device::devicePathOf(host);
    if (!devicePath) return host;
    return device::resolvedPath(*devicePath);
}

} // namespace

bool filterSelects(const std::vector<unsigned char>& bytes, const ProcessIdentity& who) {
    if (bytes.empty() || bytes.size() > fileio::maxTextFileBytes()) return false;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return false;
    bool selects = false;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t filter = plist_dict_get_item(root, "Filter");
        if (filter && plist_get_node_type(filter) == PLIST_DICT) {
            // A match in either list is enough.
            selects = arrayHolds(plist_dict_get_item(filter, "Bundles"), who.bundleId) ||
                      arrayHolds(plist_dict_get_item(filter, "Executables"), who.executable);
        }
    }
    plist_free(root);
    return selects;
}

std::vector<std::string> loadLibraries(const std::string& dir, const ProcessIdentity& who) {
    std::vector<std::string> opened;
    std::optional<std::string> folder = inDevice(dir);
    if (!folder) return opened;
    DIR* d = opendir(folder->c_str());
    if (!d) return opened;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 6 && n.compare(n.size() - 6, 6, ".plist") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string plistPath = dir + "/" + n;
        std::optional<std::string> plistFile = inDevice(*folder + "/" + n);
        std::vector<unsigned char> bytes = plistFile ? readAll(*plistFile) : std::vector<unsigned char>{};
        plist_t probe = nullptr;
        if (!bytes.empty())
            plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &probe);
        if (!probe) {
            std::fprintf(stderr, "substrate: skipping malformed filter %s\n", plistPath.c_str());
            continue;
        }
        plist_free(probe);
        if (!filterSelects(bytes, who)) {
            std::fprintf(stderr, "substrate: %s does not select %s\n", plistPath.c_str(), who.executable.c_str());
            continue;
        }
        std::string lib = dir + "/" + n.substr(0, n.size() - 6) + ".dylib";
        std::optional<std::string> libFile = inDevice(*folder + "/" + n.substr(0, n.size() - 6) + ".dylib");
        if (!libFile) {
            std::fprintf(stderr, "substrate: skipping %s: it leads nowhere inside the device\n", lib.c_str());
            continue;
        }
        void* h = dlopen(libFile->c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            std::fprintf(stderr, "substrate: skipping %s: %s\n", lib.c_str(), dlerror());
            continue;
        }
        std::fprintf(stderr, "substrate: loaded %s\n", lib.c_str());
        opened.push_back(lib);
    }
    return opened;
}

} // namespace substrate
