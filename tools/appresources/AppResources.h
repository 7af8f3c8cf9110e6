#pragma once
// The pictures of the app's bundle, drawn here at build time: the content view's
// background, the side menu's icon, the app icon at both scales, and the FAQ
// page's picture of a banner taking its colour from a photo.
#include <string>

namespace appresources {

// Writes Background.png, Settings.png, AppIcon60x60.png, AppIcon60x60@2x.png and
// FAQ/picture-colour.png under the bundle folder; false (with a reason) on failure.
bool writeAppPictures(const std::string& bundleFolder, std::string* error);

} // namespace appresources
