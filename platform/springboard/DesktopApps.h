#pragma once
// The desktop programs that post notifications through the notification server,
// as app entries of the device: a name and an icon found the desktop's way
// (desktop files, icon themes, files and the notification's own image), and a
// bundle under the device's /Applications so the device's frameworks find them
// by identifier. The bundles last while SpringBoard runs: removeLeftovers()
// clears them at the next start.
#include "platform/springboard/InstalledApps.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIImage;

// A desktop file's [Desktop Entry] group, the parts used here.
struct DesktopEntry {
    std::string name;   // Name=
    std::string icon;   // Icon= (a theme name or an absolute path)
};

class DesktopApps {
public:
    // What one notification says about its program.
    struct Source {
        std::string identifier;             // section identifier: desktop-entry hint, else app_name
        std::string appName;                // app_name, may be empty
        std::string desktopEntry;           // the desktop-entry hint, may be empty
        objc::Strong<UIImage> image;        // image-data / image-path hint, decoded, or null
        std::string appIcon;                // app_icon: theme name, path or file:// URI, may be empty
    };

    // The entry for the program (made, or its name and icon brought up to date), and
    // whether it changed; its bundle is written when it does.
    const InstalledApp& update(const Source& source, bool* changed);
    // Whether the identifier is one of these programs.
    bool has(const std::string& identifier) const { return entries_.count(identifier) > 0; }

    // The desktop file of an id (as in the desktop-entry hint, ".desktop" optional) in
    // $XDG_DATA_HOME and $XDG_DATA_DIRS applications folders.
    static std::optional<DesktopEntry> findDesktopEntry(std::string_view id);
    // The host path of the icon of a theme name (PNG), looked up in the desktop's icon
    // themes (the GTK theme set by the user, its parents, then hicolor) at sizePoints
    // and scale, then in the pixmaps folder; empty when there is none.
    static std::string lookupIcon(std::string_view name, int sizePoints = 60, int scale = 2);
    // A picture from an app_icon value: an absolute path, a file:// URI or a theme name.
    static objc::Strong<UIImage> iconFromSource(std::string_view appIcon);
    // A picture file on the host, read and decoded within the decoders' limits.
    static objc::Strong<UIImage> loadImageFile(const std::string& hostPath);
    // Removes the bundles an earlier SpringBoard wrote.
    static void removeLeftovers();
    // The Info.plist key that marks the bundles written here.
    static constexpr const char* kMarkerKey = "ParlumeDesktopProgram";

private:
    bool writeBundle(const InstalledApp& app);

    std::map<std::string, InstalledApp> entries_;   // by identifier
};
