#pragma once
// The pictures of the app's bundle, drawn here at build time: the content view's
// background, the side menu's icon, the app icon at both scales, and the FAQ
// page's picture of a banner taking its colour from a photo.
#include <string>

namespace appresources {

// Writes Background.png, Settings.png, AppIcon60x60.png, AppIcon60x60@2x.png and
// FAQ/picture-colour.png under the bundle folder; false (with a reason) on failure.
bool writeAppPictures(const std::string& bundleFolder, std::string* error);

// The pixel sizes of the desktop's icon theme that the app icon is drawn at.
inline constexpr int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// Writes the app icon as <themeFolder>/<N>x<N>/apps/<name>.png for each of those sizes,
// so that a desktop's launcher shows the device window with it; false (with a reason) on failure.
bool writeDesktopIcons(const std::string& themeFolder, const std::string& name, std::string* error);

} // namespace appresources
