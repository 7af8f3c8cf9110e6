#include "SampleApps.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace sampleapps {

namespace {

// drawGlyph places its shapes by fixed coordinates within these 60 points, so a change here means
// redrawing the glyphs.
constexpr double kIconPoints = 60;

Path circle(CGPoint c, double r) { return Path().addEllipse(c, r, r); }

// Paints over the background that writeIcon has filled, later shapes covering earlier ones. The
// last branch, a sun behind a cloud, serves Weather and also any name not listed.
void drawGlyph(Canvas& c, const std::string& name) {
    auto white = UIColor::whiteColor();
    if (name == "Mail") {
        CGRect env = CGRectMake(12, 18, 36, 25);
        c.fillRoundedRect(env, 3, white);
        Path flap;
        flap.moveTo({13, 20}).lineTo({30, 33}).lineTo({47, 20});
        c.strokePath(flap, UIColor::colorWithRed(0.10, 0.38, 0.80, 1), 2);
    } else if (name == "Messages") {
        c.fillRoundedRect(CGRectMake(10, 14, 40, 27), 13, white);
        Path tail;
        tail.moveTo({17, 36}).lineTo({13, 47}).lineTo({26, 39}).close();
        c.fillPath(tail, white);
    } else if (name == "Calendar") {
        c.fillRoundedRect(CGRectMake(12, 12, 36, 36), 5, white);
        c.fillRect(CGRectMake(12, 12, 36, 9), UIColor::colorWithRed(0.55, 0.05, 0.05, 1));
        auto font = UIFont::boldSystemFontOfSize(20);
        c.drawText("9", font, UIColor::colorWithRed(0.15, 0.15, 0.15, 1), CGRectMake(12, 21, 36, 27), TextAlignment::Center);
    } else if (name == "Photos") {
        const double petals[][3] = {{1, 0.85, 0.2}, {1, 1, 1}, {0.95, 0.3, 0.2}, {1, 0.95, 0.7}};
        const CGPoint at[] = {{24, 24}, {36, 24}, {36, 36}, {24, 36}};
        // Neighbouring centres are 12 points apart and the radius is 9, so the petals overlap by 6
        // points; at 0.9 opacity the lower one shows through a little.
        for (int i = 0; i < 4; ++i)
            c.fillPath(circle(at[i], 9), UIColor::colorWithRed(petals[i][0], petals[i][1], petals[i][2], 0.9));
    } else {
        c.fillPath(circle({38, 22}, 9), UIColor::colorWithRed(1, 0.85, 0.2, 1));
        c.fillRoundedRect(CGRectMake(12, 30, 34, 14), 7, white);
        c.fillPath(circle({25, 30}, 8), white);
    }
}

// Replaces a device file atomically, where the device's links lead inside the root.
bool writeDeviceFile(const std::string& devicePath, const void* bytes, size_t size) {
    return size > 0 && NSFileManager::defaultManager()->createFileAtPath(devicePath, NSData::dataWithBytes(bytes, size).get());
}

void paintIcon(Canvas& c, const SampleApp& app);

} // namespace

const std::vector<SampleApp>& sampleApps() {
    static const std::vector<SampleApp> apps = {
        {"Mail", "com.example.mail", 0.16, 0.50, 0.96},         {"Messages", "com.example.messages", 0.20, 0.78, 0.30},
        {"Calendar", "com.example.calendar", 0.90, 0.20, 0.20}, {"Photos", "com.example.photos", 0.98, 0.58, 0.10},
        {"Weather", "com.example.weather", 0.50, 0.30, 0.85},
    };
    return apps;
}

std::string infoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : entries)
        out += "\t<key>" + propertyListXMLText(k) + "</key>\n\t<string>" + propertyListXMLText(v) + "</string>\n";
    out += "</dict>\n</plist>\n";
    return out;
}

namespace {
void paintIcon(Canvas& c, const SampleApp& app) {
    c.clear();
    c.fillRoundedRect(CGRectMake(0, 0, kIconPoints, kIconPoints), 13, UIColor::colorWithRed(app.red, app.green, app.blue, 1));
    drawGlyph(c, app.name);
}
} // namespace

bool writeIcon(const SampleApp& app, const std::string& hostFile) {
    Canvas c(kIconPoints, kIconPoints, 2);
    paintIcon(c, app);
    return c.writePNG(hostFile);
}

foundation::Result<void> installSampleApps(const std::string& root) {
    // Written as device paths of that root: a folder of the device linked to the host
    // receives nothing, its links lead inside the root.
    device::setRoot(root);
    NSFileManager* files = NSFileManager::defaultManager();
    for (const SampleApp& app : sampleApps()) {
        const std::string dir = "/Applications/" + app.name + ".app";
        if (!files->createDirectoryAtPath(dir, true))
            return foundation::Error{device::path(dir) + ": cannot make the folder", errno};
        Canvas c(kIconPoints, kIconPoints, 2);
        paintIcon(c, app);
        objc::Strong<UIImage> icon = c.snapshot();
        std::vector<uint8_t> png = icon ? encodePNG(*icon) : std::vector<uint8_t>();
        std::string plist = infoPlist({{"CFBundleIdentifier", app.identifier},
                                       {"CFBundleName", app.name},
                                       {"CFBundleDisplayName", app.name},
                                       {"CFBundleExecutable", app.name},
                                       {"CFBundleIconFile", "Icon@2x.png"}});
        if (!writeDeviceFile(dir + "/Icon@2x.png", png.data(), png.size()) ||
            !writeDeviceFile(dir + "/Info.plist", plist.data(), plist.size()))
            return foundation::Error{"cannot write " + device::path(dir), errno};
    }
    return foundation::success();
}

} // namespace sampleapps
