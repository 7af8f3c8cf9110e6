#include "DesktopApps.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string home() { return env("HOME"); }

// Empty items are dropped, so \",a,,b\" with a comma gives a and b. lookupInTheme relies on this
// when it joins two lists that may be empty.
std::vector<std::string> splitList(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

// $XDG_DATA_HOME, then each of $XDG_DATA_DIRS, with their defaults.
std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs;
    std::string dataHome = env("XDG_DATA_HOME");
    // Without HOME there is no per-user default, and only the system folders are searched.
    if (dataHome.empty() && !home().empty()) dataHome = home() + "/.local/share";
    if (!dataHome.empty()) dirs.push_back(dataHome);
    std::string list = env("XDG_DATA_DIRS");
    if (list.empty()) list = "/usr/local/share:/usr/share";
    for (const std::string& d : splitList(list, ':')) dirs.push_back(d);
    return dirs;
}

// Strips a trailing carriage return as well, so files with CRLF line ends parse like the others.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a);
}

// The key=value lines of one [group] of an ini-style file (desktop files, index.theme).
std::map<std::string, std::map<std::string, std::string>> readIni(const std::string& hostPath) {
    std::map<std::string, std::map<std::string, std::string>> groups;
    auto text = fileio::readRegularFileText(hostPath, fileio::maxTextFileBytes());
    if (!text) return groups;
    std::istringstream in(*text);
    std::string line, group;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || group.empty()) continue;
        std::string key = trim(line.substr(0, eq));
        if (!groups[group].count(key)) groups[group][key] = trim(line.substr(eq + 1));
    }
    return groups;
}

std::string fromFileURI(std::string_view uri) {
    std::string_view rest = uri.substr(7);
    // file://host/path: only the local host is a file here.
    if (!rest.empty() && rest[0] != '/') {
        if (rest.substr(0, 10) != "localhost/") return {};
        rest.remove_prefix(9);
    }
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
            char c = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
            if (c == '\0') return {};
            out.push_back(c);
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

// Icon base folders in the order the icon theme lookup searches them.
std::vector<std::string> iconBases() {
    std::vector<std::string> bases;
    if (!home().empty()) bases.push_back(home() + "/.icons");
    for (const std::string& d : dataDirs()) bases.push_back(d + "/icons");
    return bases;
}

// The icon theme the user chose for GTK programs, if any.
std::string userTheme() {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home().empty()) config = home() + "/.config";
    if (config.empty()) return {};
    // The GTK 4 setting wins; the GTK 3 file is read only when the first one names no theme.
    for (const char* f : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
        auto ini = readIni(config + f);
        auto g = ini.find("Settings");
        if (g == ini.end()) continue;
        auto k = g->second.find("gtk-icon-theme-name");
        if (k != g->second.end() && !k->second.empty()) return k->second;
    }
    return {};
}

struct ThemeDir {
    std::string path;               // relative to the theme's folder
    int size = 0, scale = 1;        // Size=, Scale=
    int minSize = 0, maxSize = 0;   // MinSize=, MaxSize= (Scalable)
    int threshold = 2;              // Threshold=
    std::string type = "Threshold"; // Fixed, Scalable or Threshold
};

// Accepts whole decimal numbers from 1 to 99999. A missing key, zero, a negative value or trailing
// text such as \"48px\" gives the fallback.
int number(const std::map<std::string, std::string>& g, const char* key, int fallback) {
    auto it = g.find(key);
    if (it == g.end()) return fallback;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    return end && *end == '\0' && v > 0 && v < 100000 ? static_cast<int>(v) : fallback;
}

// An exact fit needs the same scale, so a 96 pixel icon at scale 1 doesn't match a request for 48
// at scale 2. Any type other than Fixed or Scalable is treated as Threshold: size 48 with
// threshold 2 accepts 46 to 50.
bool matchesSize(const ThemeDir& d, int size, int scale) {
    if (d.scale != scale) return false;
    if (d.type == "Fixed") return d.size == size;
    if (d.type == "Scalable") return d.minSize <= size && size <= d.maxSize;
    return d.size - d.threshold <= size && size <= d.size + d.threshold;
}

// Measures in pixels, so folders of different scales can be compared. A request for 60 at scale 2
// wants 120 pixels: a Fixed folder of 48 at scale 2 is 24 away, and a Scalable one from 16 to 256
// at scale 1 is 0 away.
int sizeDistance(const ThemeDir& d, int size, int scale) {
    int want = size * scale;
    if (d.type == "Fixed") return std::abs(d.size * d.scale - want);
    if (d.type == "Scalable") {
        if (want < d.minSize * d.scale) return d.minSize * d.scale - want;
        if (want > d.maxSize * d.scale) return want - d.maxSize * d.scale;
        return 0;
    }
    if (want < (d.size - d.threshold) * d.scale) return (d.size - d.threshold) * d.scale - want;
    if (want > (d.size + d.threshold) * d.scale) return want - (d.size + d.threshold) * d.scale;
    return 0;
}

bool isFile(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// One theme: the best PNG of the name, and the themes it inherits from.
std::string lookupInTheme(const std::string& theme, const std::string& name, int size, int scale,
                          std::vector<std::string>* parents) {
    std::map<std::string, std::map<std::string, std::string>> index;
    for (const std::string& base : iconBases()) {
        if (isFile(base + "/" + theme + "/index.theme")) {
            index = readIni(base + "/" + theme + "/index.theme");
            break;
        }
    }
    auto top = index.find("Icon Theme");
    if (top == index.end()) return {};
    if (auto in = top->second.find("Inherits"); in != top->second.end()) *parents = splitList(in->second, ',');
    std::vector<ThemeDir> dirs;
    std::string listed = top->second.count("Directories") ? top->second["Directories"] : "";
    if (top->second.count("ScaledDirectories")) listed += "," + top->second["ScaledDirectories"];
    for (const std::string& path : splitList(listed, ',')) {
        auto g = index.find(path);
        if (g == index.end()) continue;
        ThemeDir d;
        d.path = path;
        d.size = number(g->second, "Size", 0);
        if (d.size == 0) continue;
        d.scale = number(g->second, "Scale", 1);
        d.minSize = number(g->second, "MinSize", d.size);
        d.maxSize = number(g->second, "MaxSize", d.size);
        d.threshold = number(g->second, "Threshold", 2);
        if (auto t = g->second.find("Type"); t != g->second.end()) d.type = t->second;
        dirs.push_back(d);
    }
    std::string best;
    int bestDistance = 1 << 30;
    for (const ThemeDir& d : dirs) {
        for (const std::string& base : iconBases()) {
            std::string file = base + "/" + theme + "/" + d.path + "/" + name + ".png";
            if (!isFile(file)) continue;
            if (matchesSize(d, size, scale)) return file;
            int distance = sizeDistance(d, size, scale);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = file;
            }
        }
    }
    return best;
}

// Bundle folders are named from the identifier, with anything unusual replaced.
std::string folderName(const std::string& identifier) {
    std::string out = "desktop-";
    for (char c : identifier.substr(0, 120))
        out.push_back(
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ? c
                                                                                                                           : '_');
    size_t h = std::hash<std::string>{}(identifier);
    return out + "-" + std::to_string(h % 1000000) + ".app";
}

} // namespace

// Accepts the id with or without its suffix: org.example.App and org.example.App.desktop find the
// same file.
std::optional<DesktopEntry> DesktopApps::findDesktopEntry(std::string_view id) {
    std::string file(id);
    // The id becomes part of a path, so a slash or a leading dot is refused to keep the lookup
    // inside the applications folders.
    if (file.empty() || file.find('/') != std::string::npos || file[0] == '.') return std::nullopt;
    // The length test comes first because size() - 8 would wrap around for a shorter name.
    if (file.size() < 8 || file.compare(file.size() - 8, 8, ".desktop") != 0) file += ".desktop";
    for (const std::string& d : dataDirs()) {
        std::string path = d + "/applications/" + file;
        if (!isFile(path)) continue;
        auto ini = readIni(path);
        auto g = ini.find("Desktop Entry");
        // A file without the main group doesn't end the search; a later data folder may still
        // supply a usable one.
        if (g == ini.end()) continue;
        DesktopEntry e;
        if (auto n = g->second.find("Name"); n != g->second.end()) e.name = n->second;
        if (auto i = g->second.find("Icon"); i != g->second.end()) e.icon = i->second;
        return e;
    }
    return std::nullopt;
}

// Searches the user's theme and its ancestors breadth first, then hicolor, then the pixmaps
// folders. An inexact size in a nearer theme beats an exact one further away, because any file
// found ends the search.
std::string DesktopApps::lookupIcon(std::string_view name, int sizePoints, int scale) {
    std::string n(name);
    if (n.empty() || n.find('/') != std::string::npos || n[0] == '.') return {};
    std::vector<std::string> queue;
    if (std::string t = userTheme(); !t.empty()) queue.push_back(t);
    std::vector<std::string> seen;
    // Indexing stays valid while parents are appended to the queue. The limit of 16 counts skipped
    // entries too and bounds long inheritance chains.
    for (size_t i = 0; i < queue.size() && i < 16; ++i) {
        const std::string theme = queue[i];
        // hicolor is held back even when a theme inherits it, so it can't come before the other
        // parents. The seen list breaks inheritance cycles and avoids searching a shared parent
        // twice.
        if (theme.find('/') != std::string::npos || theme == "hicolor" ||
            std::find(seen.begin(), seen.end(), theme) != seen.end())
            continue;
        seen.push_back(theme);
        std::vector<std::string> parents;
        std::string found = lookupInTheme(theme, n, sizePoints, scale, &parents);
        if (!found.empty()) return found;
        queue.insert(queue.end(), parents.begin(), parents.end());
    }
    std::vector<std::string> unused;
    std::string found = lookupInTheme("hicolor", n, sizePoints, scale, &unused);
    if (!found.empty()) return found;
    for (const std::string& d : dataDirs())
        if (isFile(d + "/pixmaps/" + n + ".png")) return d + "/pixmaps/" + n + ".png";
    return {};
}

objc::Strong<UIImage> DesktopApps::loadImageFile(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return nullptr;
    auto bytes = fileio::readRegularFile(hostPath, graphics::maxBytes());
    if (!bytes) return nullptr;
    return UIImage::imageWithBytes(std::span<const uint8_t>(bytes->data(), bytes->size()));
}

objc::Strong<UIImage> DesktopApps::iconFromSource(std::string_view appIcon) {
    if (appIcon.empty()) return nullptr;
    if (appIcon.substr(0, 7) == "file://") return atDrawnSize(loadImageFile(fromFileURI(appIcon)));
    if (appIcon[0] == '/') return atDrawnSize(loadImageFile(std::string(appIcon)));
    return atDrawnSize(loadImageFile(lookupIcon(appIcon)));
}

objc::Strong<UIImage> DesktopApps::atDrawnSize(objc::Strong<UIImage> icon) {
    if (!icon || (icon->pixelWidth() <= kIconPixels && icon->pixelHeight() <= kIconPixels)) return icon;
    const uint8_t* data = icon->data();
    size_t stride = icon->bytesPerRow();
    return shrinkPixelsToFit(icon->pixelWidth(), icon->pixelHeight(), kIconPixels, 2, [&](int x, int y, uint8_t* rgba) {
        const uint8_t* p = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
        std::copy(p, p + 4, rgba);
    });
}

const InstalledApp& DesktopApps::update(const Source& s, bool* changed, std::vector<std::string>* removed) {
    evict(s.identifier, removed);
    Entry& e = entries_[s.identifier];
    InstalledApp& app = e.app;
    e.used = ++clock_;
    bool fresh = app.identifier.empty();
    app.identifier = s.identifier;
    if (!app.slot) app.slot = std::make_shared<IconSlot>();
    std::optional<DesktopEntry> entry = s.desktopEntry.empty() ? std::nullopt : findDesktopEntry(s.desktopEntry);
    std::string name = !s.appName.empty() ? s.appName : entry && !entry->name.empty() ? entry->name : s.identifier;
    objc::Strong<UIImage> icon = s.image;
    if (!icon) icon = iconFromSource(s.appIcon);
    if (!icon && entry) icon = iconFromSource(entry->icon);
    icon = atDrawnSize(icon);
    bool different = fresh || name != app.name || (icon && icon != app.icon);
    app.name = name;
    if (icon) {
        app.icon = icon;
        iconBytes_ -= e.iconBytes;
        e.iconBytes = static_cast<size_t>(icon->pixelWidth()) * static_cast<size_t>(icon->pixelHeight()) * 4;
        iconBytes_ += e.iconBytes;
    }
    if (!app.icon) app.icon = InstalledApps::genericIcon();
    app.slot->icon = app.icon;
    if (different) writeBundle(app);
    if (changed) *changed = different;
    return app;
}

void DesktopApps::evict(const std::string& keep, std::vector<std::string>* removed) {
    auto over = [&] {
        size_t count = entries_.size() + (entries_.count(keep) ? 0 : 1);
        return count > kMaxEntries || iconBytes_ > kMaxIconBytes;
    };
    while (over()) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first != keep && (oldest == entries_.end() || it->second.used < oldest->second.used)) oldest = it;
        if (oldest == entries_.end()) return;
        if (removed) removed->push_back(oldest->first);
        erase(oldest);
    }
}

void DesktopApps::noteBulletin(const std::string& identifier, long number) {
    auto it = entries_.find(identifier);
    if (it == entries_.end()) return;
    if (!it->second.firstNumber) it->second.firstNumber = number;
    ++it->second.bulletins;
}

bool DesktopApps::bulletinGone(const std::string& identifier, long number) {
    auto it = entries_.find(identifier);
    if (it == entries_.end() || !it->second.firstNumber || number < it->second.firstNumber) return false;
    if (it->second.bulletins > 0 && --it->second.bulletins > 0) return false;
    erase(it);
    return true;
}

void DesktopApps::remove(const std::string& identifier) {
    auto it = entries_.find(identifier);
    if (it != entries_.end()) erase(it);
}

std::vector<std::string> DesktopApps::identifiers() const {
    std::vector<std::string> out;
    for (const auto& [id, e] : entries_) out.push_back(id);
    return out;
}

void DesktopApps::erase(std::map<std::string, Entry>::iterator it) {
    NSFileManager::defaultManager()->removeItemAtPath("/Applications/" + folderName(it->first));
    // Rows still listed (from before a clear, or of an entry let go) show the generic icon.
    if (it->second.app.slot) it->second.app.slot->icon = nullptr;
    iconBytes_ -= it->second.iconBytes;
    entries_.erase(it);
}

bool DesktopApps::writeBundle(const InstalledApp& app) {
    // Device paths throughout: the bundle is written where the device's links lead
    // inside the root, never through an /Applications linked out of it.
    NSFileManager* files = NSFileManager::defaultManager();
    const std::string dir = "/Applications/" + folderName(app.identifier);
    if (!files->createDirectoryAtPath(dir, true)) return false;
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <key>CFBundleIdentifier</key>\n  <string>" +
        propertyListXMLText(app.identifier) +
        "</string>\n"
        "  <key>CFBundleName</key>\n  <string>" +
        propertyListXMLText(app.name) +
        "</string>\n"
        "  <key>CFBundleIconFile</key>\n  <string>Icon.png</string>\n"
        "  <key>" +
        std::string(kMarkerKey) +
        "</key>\n  <true/>\n"
        "</dict>\n</plist>\n";
    bool ok = true;
    if (app.icon) {
        std::vector<uint8_t> png = encodePNG(*app.icon);
        ok = !png.empty() && files->createFileAtPath(dir + "/Icon.png", NSData::dataWithBytes(png.data(), png.size()).get());
    }
    return files->createFileAtPath(dir + "/Info.plist", NSData::dataWithBytes(plist.data(), plist.size()).get()) && ok;
}

void DesktopApps::removeLeftovers() {
    NSFileManager* files = NSFileManager::defaultManager();
    std::vector<std::string> stale;
    for (const std::string& name : files->contentsOfDirectoryAtPath("/Applications")) {
        if (!name.starts_with("desktop-") || !name.ends_with(".app")) continue;
        auto b = NSBundle::bundleWithPath(device::path("/Applications/" + name));
        if (b && b->objectForInfoDictionaryKey(kMarkerKey)) stale.push_back("/Applications/" + name);
    }
    for (const std::string& p : stale) files->removeItemAtPath(p);
}
