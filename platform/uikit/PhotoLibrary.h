#pragma once
// The device's photo library: the PNG and JPEG pictures in /var/mobile/Media/Photos/.
#include <string>
#include <vector>

namespace photolibrary {

// The library's folder, a device path.
constexpr const char* kFolder = "/var/mobile/Media/Photos/";

// True when the folder exists on the device.
bool isAvailable();
// Device paths of the folder's regular files named *.png, *.jpg or *.jpeg (any case),
// newest first (modification time, then name, both descending). Whether they decode is
// not looked at here.
std::vector<std::string> pictures();

} // namespace photolibrary
