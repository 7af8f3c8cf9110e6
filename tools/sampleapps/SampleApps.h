#pragma once
// The sample apps of a new device: bundles with an Info.plist and an icon drawn here.
#include "platform/foundation/Result.h"

#include <string>
#include <vector>

namespace sampleapps {

struct SampleApp {
    std::string name;        // CFBundleName, also the bundle folder "<name>.app"
    std::string identifier;  // CFBundleIdentifier
    double red, green, blue; // the icon's background colour, 0…1
};

// Mail, Messages, Calendar, Photos and Weather, each with its own colour.
const std::vector<SampleApp>& sampleApps();

// Draws one app's 60-point icon at scale 2 (120 × 120 pixels) and writes it as PNG.
bool writeIcon(const SampleApp& app, const std::string& hostFile);
// Writes <root>/Applications/<name>.app/{Info.plist, Icon@2x.png} for every sample app;
// the error names the folder or file that could not be written.
foundation::Result<void> installSampleApps(const std::string& root);

// An XML property list with string values, keys in the order given.
std::string infoPlist(const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace sampleapps
