#pragma once
// Where a device lives when nothing names its root: the one rule for the platform and
// for the tools that run devices (devicectl), which link no more than this header of it.
// A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say; without
// HOME the home folder comes from the password database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace device {

// $XDG_DATA_HOME/parlume/device when it is absolute, else ~/.local/share/parlume/device.
inline std::string defaultDeviceRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/parlume/device";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else home = "/";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home == "/") home.clear();
    return home + "/.local/share/parlume/device";
}

} // namespace device
