#pragma once
// The desktop programs that post notifications through the notification server,
// as app entries of the device: a name and an icon found the desktop's way
// (desktop files, icon themes, files and the notification's own image), and a
// bundle under the device's /Applications so the device's frameworks find them
// by identifier. An entry lasts while the program has notifications listed, and
// only the most recently used are kept (their bundles with them); removeLeftovers()
// clears the bundles of an earlier SpringBoard at the next start.
//
// Icons are kept at the size they are drawn: whatever size a program sends, an entry
// holds at most kIconPixels a side, shared by all its rows (IconSlot).
#include "platform/springboard/InstalledApps.h"

#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cstdint>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIImage;

// A desktop file's [Desktop Entry] group, the parts used here.
struct DesktopEntry {
    std::string name; // Name=
    std::string icon; // Icon= (a theme name or an absolute path)
};

class DesktopApps {
public:
    // What one notification says about its program.
    struct Source {
        std::string identifier;      // section identifier: desktop-entry hint, else app_name
        std::string appName;         // app_name, may be empty
        std::string desktopEntry;    // the desktop-entry hint, may be empty
        objc::Strong<UIImage> image; // image-data / image-path hint, decoded, or null
        std::string appIcon;         // app_icon: theme name, path or file:// URI, may be empty
    };

    // Entries kept at most, and the bytes of their icons; past either the least recently
    // used other entries go.
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxIconBytes = 32u << 20;
    // The largest icon side kept, in pixels: the home screen's 60 points at the screen's scale 2.
    static constexpr int kIconPixels = 120;

    // The entry for the program (made, or its name and icon brought up to date), and
    // whether it changed; its bundle is written when it does. Entries let go to keep the
    // bounds are added to *removed (their bundles are gone already).
    const InstalledApp& update(const Source& source, bool* changed, std::vector<std::string>* removed = nullptr);
    // Whether the identifier is one of these programs.
    bool has(const std::string& identifier) const { return entries_.count(identifier) > 0; }
    // The program has one more notification listed, with this bulletin number.
    void noteBulletin(const std::string& identifier, long number);
    // One of its notifications left the list; true when that was its last and its entry went.
    // Bulletins from before the entry was made (kept across a restart) do not count.
    bool bulletinGone(const std::string& identifier, long number);
    // The entry and its bundle go now (its rows were cleared); its rows show the generic icon.
    void remove(const std::string& identifier);
    // The programs that have entries.
    std::vector<std::string> identifiers() const;
    size_t size() const { return entries_.size(); }
    // The bytes of the icons the entries hold (the generic icon, shared, not counted).
    size_t iconBytes() const { return iconBytes_; }

    // The icon at most kIconPixels a side, shrunk by block means with its proportions kept.
    static objc::Strong<UIImage> atDrawnSize(objc::Strong<UIImage> icon);

    // The desktop file of an id (as in the desktop-entry hint, ".desktop" optional) in
    // $XDG_DATA_HOME and $XDG_DATA_DIRS applications folders.
    static std::optional<DesktopEntry> findDesktopEntry(std::string_view id);
    // The host path of the icon of a theme name (PNG), looked up in the desktop's icon
    // themes (the GTK theme set by the user, its parents, then hicolor) at sizePoints
    // and scale, then in the pixmaps folder; empty when there is none.
    static std::string lookupIcon(std::string_view name, int sizePoints = 60, int scale = 2);
    // A picture from an app_icon value: an absolute path, a file:// URI or a theme name;
    // at the size it is drawn (atDrawnSize).
    static objc::Strong<UIImage> iconFromSource(std::string_view appIcon);
    // A picture file on the host, read and decoded within the decoders' limits.
    static objc::Strong<UIImage> loadImageFile(const std::string& hostPath);
    // Removes the bundles an earlier SpringBoard wrote.
    static void removeLeftovers();
    // The Info.plist key that marks the bundles written here.
    static constexpr const char* kMarkerKey = "ParlumeDesktopProgram";

private:
    struct Entry {
        InstalledApp app;     // name, icon (also in app.slot), bundle
        uint64_t used = 0;    // when last posted, in updates counted
        size_t bulletins = 0; // notifications listed since firstNumber
        long firstNumber = 0; // the bulletin number of the first of them, 0 before it
        size_t iconBytes = 0; // of app.icon, 0 for the generic icon
    };
    bool writeBundle(const InstalledApp& app);
    void erase(std::map<std::string, Entry>::iterator it);
    // Lets the least recently used entries other than keep go until both bounds hold.
    void evict(const std::string& keep, std::vector<std::string>* removed);

    std::map<std::string, Entry> entries_; // by identifier
    uint64_t clock_ = 0;                   // updates so far
    size_t iconBytes_ = 0;                 // sum of the entries' iconBytes
};

// w × h premultiplied RGBA pixels, read through pixel(x, y, rgba[4]), shrunk by block
// means to fit within side × side pixels with their proportions kept; at the given scale.
template <class Pixel>
objc::Strong<UIImage> shrinkPixelsToFit(int w, int h, int side, double scale, Pixel&& pixel) {
    if (w <= 0 || h <= 0 || side <= 0) return nullptr;
    int ow = w >= h ? side : std::max(1, static_cast<int>((static_cast<int64_t>(w) * side + h / 2) / h));
    int oh = h > w ? side : std::max(1, static_cast<int>((static_cast<int64_t>(h) * side + w / 2) / w));
    ow = std::min(ow, w);
    oh = std::min(oh, h);
    std::vector<uint64_t> sums(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4, 0);
    std::vector<uint32_t> counts(static_cast<size_t>(ow) * static_cast<size_t>(oh), 0);
    std::vector<int> column(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) column[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * ow / w);
    uint8_t rgba[4];
    for (int y = 0; y < h; ++y) {
        size_t row = static_cast<size_t>(static_cast<int64_t>(y) * oh / h) * static_cast<size_t>(ow);
        for (int x = 0; x < w; ++x) {
            pixel(x, y, rgba);
            size_t o = row + static_cast<size_t>(column[static_cast<size_t>(x)]);
            for (int c = 0; c < 4; ++c) sums[o * 4 + static_cast<size_t>(c)] += rgba[c];
            ++counts[o];
        }
    }
    std::vector<uint8_t> out(sums.size());
    for (size_t i = 0; i < counts.size(); ++i)
        for (size_t c = 0; c < 4; ++c) out[i * 4 + c] = static_cast<uint8_t>((sums[i * 4 + c] + counts[i] / 2) / counts[i]);
    return UIImage::imageWithPixels(ow, oh, scale, std::move(out));
}
