#include "SamplePhotos.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/UniqueFd.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace sampleapps {

namespace {

constexpr double kWidth = 512, kHeight = 384; // points; drawn at scale 2

struct RGB {
    double r, g, b;
};

objc::Strong<UIColor> color(RGB c, double a = 1) { return UIColor::colorWithRed(c.r, c.g, c.b, a); }

RGB mix(RGB a, RGB b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A vertical gradient in thin bands.
void gradient(Canvas& c, CGRect r, RGB top, RGB bottom) {
    const int bands = 64;
    for (int i = 0; i < bands; ++i) {
        double y0 = r.origin.y + r.size.height * i / bands, y1 = r.origin.y + r.size.height * (i + 1) / bands;
        // The extra half point lets a band reach under the next one, so no seam shows where edges
        // fall between pixels. Dividing by 63 gives the first band exactly the top colour and the
        // last exactly the bottom one.
        c.fillRect(CGRectMake(r.origin.x, y0, r.size.width, y1 - y0 + 0.5), color(mix(top, bottom, i / double(bands - 1))).get());
    }
}

Path ellipse(CGPoint c, double rx, double ry) { return Path().addEllipse(c, rx, ry); }

// A ridge of hills across the picture from y, filled down to the bottom.
Path hills(double y, double amplitude, double phase, int waves) {
    Path p;
    p.moveTo({0, kHeight});
    for (int i = 0; i <= 64; ++i) {
        double x = kWidth * i / 64;
        // y grows downwards, so a positive sine lifts the ridge above y. waves counts half periods
        // across the width: 4 makes two full waves. The points lie 8 apart, close enough to look
        // curved.
        p.lineTo({x, y - amplitude * std::sin(phase + waves * M_PI * x / kWidth)});
    }
    p.lineTo({kWidth, kHeight}).close();
    return p;
}

// Small marks scattered by a fixed sequence, so every device gets the same picture.
void scatter(Canvas& c, CGRect area, int count, double size, RGB tint, unsigned seed) {
    unsigned s = seed;
    auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return ((s >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < count; ++i) {
        double x = area.origin.x + next() * area.size.width, y = area.origin.y + next() * area.size.height;
        double k = size * (0.6 + 0.8 * (y - area.origin.y) / std::max(1.0, area.size.height));
        c.fillPath(ellipse({x, y}, k, k * 0.8), color(mix(tint, {1, 1, 1}, next() * 0.25)).get());
    }
}

void drawScene(Canvas& c, const std::string& file) {
    const CGRect all = CGRectMake(0, 0, kWidth, kHeight);
    if (file == "IMG_0001.PNG") { // sunset: orange
        gradient(c, all, {0.99, 0.62, 0.20}, {0.93, 0.38, 0.08});
        c.fillPath(ellipse({256, 250}, 70, 70), color({1, 0.86, 0.45}).get());
        c.fillPath(hills(300, 14, 0.5, 3), color({0.55, 0.22, 0.05}).get());
    } else if (file == "IMG_0002.PNG") { // lagoon: blue
        gradient(c, CGRectMake(0, 0, kWidth, 170), {0.55, 0.78, 0.98}, {0.75, 0.88, 1});
        gradient(c, CGRectMake(0, 170, kWidth, kHeight - 170), {0.05, 0.45, 0.80}, {0.02, 0.25, 0.60});
        for (int i = 0; i < 6; ++i)
            c.drawLine({40.0 + i * 80, 200.0 + i * 25}, {100.0 + i * 80, 200.0 + i * 25}, color({0.8, 0.92, 1}, 0.7).get(), 2);
        c.fillPath(ellipse({420, 60}, 30, 30), color({1, 1, 0.9}).get());
    } else if (file == "IMG_0003.PNG") { // forest: green
        gradient(c, CGRectMake(0, 0, kWidth, 200), {0.72, 0.88, 0.70}, {0.55, 0.80, 0.52});
        c.fillPath(hills(150, 20, 0, 4), color({0.16, 0.52, 0.20}).get());
        c.fillPath(hills(230, 16, 1.3, 5), color({0.10, 0.42, 0.14}).get());
        scatter(c, CGRectMake(0, 150, kWidth, 220), 90, 12, {0.08, 0.35, 0.10}, 7);
    } else if (file == "IMG_0004.PNG") { // lavender: purple
        gradient(c, CGRectMake(0, 0, kWidth, 120), {0.80, 0.74, 0.92}, {0.70, 0.60, 0.88});
        gradient(c, CGRectMake(0, 120, kWidth, kHeight - 120), {0.55, 0.35, 0.75}, {0.42, 0.20, 0.62});
        for (int row = 0; row < 8; ++row) {
            double y = 140 + row * row * 4.0 + row * 8;
            c.drawLine({0, y}, {kWidth, y}, color({0.62, 0.42, 0.85}).get(), 2 + row);
        }
    } else if (file == "IMG_0005.PNG") { // desert: yellow
        gradient(c, CGRectMake(0, 0, kWidth, 240), {1, 0.96, 0.72}, {0.98, 0.90, 0.55});
        c.fillPath(hills(190, 30, 2.0, 2), color({0.95, 0.80, 0.30}).get());
        c.fillPath(hills(270, 24, 0.2, 3), color({0.90, 0.72, 0.22}).get());
        c.fillPath(ellipse({110, 70}, 36, 36), color({1, 1, 0.92}).get());
    } else { // poppies: red
        gradient(c, CGRectMake(0, 0, kWidth, 110), {0.98, 0.80, 0.76}, {0.95, 0.62, 0.58});
        gradient(c, CGRectMake(0, 110, kWidth, kHeight - 110), {0.85, 0.14, 0.12}, {0.70, 0.06, 0.08});
        scatter(c, CGRectMake(0, 115, kWidth, 260), 140, 8, {0.95, 0.12, 0.10}, 11);
    }
}

} // namespace

const std::vector<SamplePhoto>& samplePhotos() {
    static const std::vector<SamplePhoto> photos = {
        {"IMG_0001.PNG", 0.96, 0.50, 0.14}, {"IMG_0002.PNG", 0.04, 0.36, 0.70}, {"IMG_0003.PNG", 0.12, 0.45, 0.16},
        {"IMG_0004.PNG", 0.50, 0.30, 0.70}, {"IMG_0005.PNG", 0.96, 0.86, 0.45}, {"IMG_0006.PNG", 0.80, 0.12, 0.11},
    };
    return photos;
}

bool writePhoto(const SamplePhoto& photo, const std::string& hostFile) {
    Canvas c(kWidth, kHeight, 2);
    c.clear();
    drawScene(c, photo.file);
    return c.writePNG(hostFile);
}

foundation::Result<void> installSamplePhotos(const std::string& root) {
    // Written as device paths of that root: a folder of the device linked to the host
    // receives nothing, its links lead inside the root.
    device::setRoot(root);
    const std::string dir = "/var/mobile/Media/Photos";
    if (!NSFileManager::defaultManager()->createDirectoryAtPath(dir, true))
        return foundation::Error{device::path(dir) + ": cannot make the folder", errno};
    const auto& photos = samplePhotos();
    const std::time_t now = std::time(nullptr);
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string file = dir + "/" + photos[i].file;
        Canvas c(kWidth, kHeight, 2);
        c.clear();
        drawScene(c, photos[i].file);
        objc::Strong<UIImage> picture = c.snapshot();
        std::vector<uint8_t> png = picture ? encodePNG(*picture) : std::vector<uint8_t>();
        if (png.empty() ||
            !NSFileManager::defaultManager()->createFileAtPath(file, NSData::dataWithBytes(png.data(), png.size()).get()))
            return foundation::Error{"cannot write " + device::path(file), errno};
        // Taken a minute apart, the last one newest, so the library's order is fixed.
        timespec times[2] = {{now, 0}, {static_cast<std::time_t>(now - 60 * (photos.size() - 1 - i)), 0}};
        if (foundation::UniqueFd fd(device::Location(file).open(O_RDONLY | O_NOFOLLOW | O_CLOEXEC)); fd)
            ::futimens(fd.get(), times);
    }
    return foundation::success();
}

} // namespace sampleapps
