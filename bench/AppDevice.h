#pragma once
// For the benchmarks of the app: a device root (in the temporary folder, under rootName)
// whose /Applications/Parlume.app is the build's bundle, so the feed and the FAQ page load
// from their files; the bundle as the main bundle; no display, so windows render
// offscreen; and a locale under which the English string table is found. Once per program.
#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void prepareAppDevice(const std::string& rootName) {
    static bool done = false;
    if (done) return;
    done = true;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LANGUAGE", "en", 1);
    std::string root = (std::filesystem::temp_directory_path() / rootName).string();
    std::error_code ec;
    std::filesystem::create_directories(root + "/Applications", ec);
    std::filesystem::remove_all(root + "/Applications/Parlume.app", ec);
    // A copy: a link would lead out of the device root, which the device does not follow.
    std::filesystem::copy(PARLUME_APP_BUNDLE_DIR, root + "/Applications/Parlume.app", std::filesystem::copy_options::recursive,
                          ec);
    device::setRoot(root);
    NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
}
