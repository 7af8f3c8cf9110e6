#include "InstalledApps.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string infoString(const NSBundle* b, std::string_view key) {
    auto v = objc::cast<NSString>(b->objectForInfoDictionaryKey(key));
    return v ? v->str() : std::string();
}

objc::Strong<UIImage> loadIcon(const NSBundle* b) {
    std::vector<std::string> names;
    std::string declared = infoString(b, "CFBundleIconFile");
    if (!declared.empty()) names.push_back(declared);
    names.insert(names.end(), {"Icon@2x.png", "Icon.png", "AppIcon60x60@2x.png"});
    for (const std::string& n : names) {
        if (n.find('/') != std::string::npos) continue;
        std::string host = b->bundlePath() + "/" + n;
        std::error_code ec;
        if (!fs::is_regular_file(host, ec)) continue;
        // Host paths are turned back into device paths for the image loader.
        std::optional<std::string> devicePath = device::devicePathOf(host);
        if (!devicePath) continue;
        if (auto img = UIImage::imageWithContentsOfFile(*devicePath)) return img;
    }
    return nullptr;
}

// The bundle's program: a plain file name inside the bundle that is a regular file
// this process may run; empty for an icon-only bundle.
std::string executableOf(const NSBundle* b) {
    std::string name = infoString(b, "CFBundleExecutable");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    std::string host = b->bundlePath() + "/" + name;
    std::error_code ec;
    // symlink_status() looks at the link itself, so a symbolic link does not count as a regular
    // file here.
    if (!fs::is_regular_file(fs::symlink_status(host, ec)) || ::access(host.c_str(), X_OK) != 0) return {};
    return host;
}

} // namespace

void InstalledApps::reload() {
    apps_.clear();
    // Each bundle is the folder its entry leads to inside the device: a link to a
    // folder elsewhere in the device is followed there, never out of the device.
    std::vector<std::pair<fs::path, std::string>> bundles; // the entry's name, the folder
    for (const std::string& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath("/Applications")) {
        if (fs::path(name).extension() != ".app") continue;
        std::optional<std::string> folder = device::resolvedPath("/Applications/" + name);
        std::error_code ec;
        if (folder && fs::is_directory(fs::symlink_status(*folder, ec))) bundles.emplace_back(name, *folder);
    }
    std::sort(bundles.begin(), bundles.end());
    for (const auto& [p, folder] : bundles) {
        auto b = NSBundle::bundleWithPath(folder);
        if (!b) continue;
        InstalledApp app;
        app.identifier = infoString(b.get(), "CFBundleIdentifier");
        if (app.identifier.empty()) continue;
        app.name = infoString(b.get(), "CFBundleName");
        if (app.name.empty()) app.name = p.stem().string();
        app.icon = loadIcon(b.get());
        if (!app.icon) app.icon = genericIcon();
        app.bundlePath = folder;
        app.executable = executableOf(b.get());
        apps_.push_back(std::move(app));
    }
}

const InstalledApp* InstalledApps::find(std::string_view identifier) const {
    // The result points into the vector, so use it before the next add() or reload(). If two
    // bundles share an identifier, the first by folder name is found.
    for (const InstalledApp& a : apps_)
        if (a.identifier == identifier) return &a;
    return nullptr;
}

void InstalledApps::add(InstalledApp app) {
    for (InstalledApp& a : apps_)
        if (a.identifier == app.identifier) {
            a = std::move(app);
            return;
        }
    apps_.push_back(std::move(app));
}

void InstalledApps::remove(std::string_view identifier) {
    std::erase_if(apps_, [&](const InstalledApp& a) { return a.identifier == identifier; });
}

objc::Strong<UIImage> InstalledApps::iconFor(std::string_view identifier) const {
    const InstalledApp* a = find(identifier);
    return a ? a->icon : genericIcon();
}

std::string InstalledApps::nameFor(std::string_view identifier) const {
    const InstalledApp* a = find(identifier);
    return a ? a->name : std::string(identifier);
}

objc::Strong<UIImage> InstalledApps::genericIcon() {
    static const objc::Strong<UIImage> icon = [] {
        Canvas c(60, 60, 2);
        c.clear();
        c.fillRoundedRect(CGRectMake(0, 0, 60, 60), 13, UIColor::colorWithWhite(0.55, 1));
        auto white = UIColor::whiteColor();
        Path bell;
        // The outline runs clockwise from the top and mirrors about x = 30: the rim spans 14 to
        // 46, 16 points to each side.
        bell.moveTo({30, 14});
        bell.curveTo({40, 14}, {42, 22}, {42, 30});
        bell.lineTo({42, 38}).lineTo({46, 42}).lineTo({14, 42}).lineTo({18, 38}).lineTo({18, 30});
        bell.curveTo({18, 22}, {20, 14}, {30, 14});
        bell.close();
        c.fillPath(bell, white);
        c.fillRoundedRect(CGRectMake(26, 43, 8, 5), 2.5, white);
        return c.snapshot();
    }();
    return icon;
}
