#pragma once
// The device's installed apps, read from /Applications/*.app: identifier, name and icon.
#include "platform/objc/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UIImage;

// An icon that every row of one app shows, so that taking it back (the app's entry goes)
// reaches them all at once; rows show the generic icon while it is empty.
struct IconSlot {
    objc::Strong<UIImage> icon; // or null
};

struct InstalledApp {
    std::string identifier;         // CFBundleIdentifier
    std::string name;               // CFBundleName (else the folder name)
    objc::Strong<UIImage> icon;     // the bundle's icon, or the generic icon
    std::string bundlePath;         // host path of the .app folder
    std::string executable;         // host path of CFBundleExecutable when that file is there and runs; else empty
    std::shared_ptr<IconSlot> slot; // apps known only while SpringBoard runs: the icon their rows share; else null
};

class InstalledApps {
public:
    // Scans the device's /Applications now; apps are sorted by folder name.
    void reload();
    const std::vector<InstalledApp>& apps() const { return apps_; }
    // The app with this identifier, or null.
    const InstalledApp* find(std::string_view identifier) const;
    // Adds an app known only while SpringBoard runs, or updates the one of that identifier.
    void add(InstalledApp app);
    // Forgets an app added so (its bundle is gone too).
    void remove(std::string_view identifier);
    // The icon for a bulletin's section: the app's, else the generic icon.
    objc::Strong<UIImage> iconFor(std::string_view identifier) const;
    // The app's name, else the identifier itself.
    std::string nameFor(std::string_view identifier) const;
    // A grey rounded square with a white bell, drawn once.
    static objc::Strong<UIImage> genericIcon();

private:
    std::vector<InstalledApp> apps_; // in folder-name order
};
