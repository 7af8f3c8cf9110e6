#include "AppResources.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "store/ColorValues.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace appresources {

namespace {

Path circle(CGPoint c, double r) { return Path().addEllipse(c, r, r); }

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
objc::Strong<UIColor> color(Rgb c, double a = 1) { return UIColor::colorWithRed(c.r, c.g, c.b, a); }

// A vertical gradient of thin bands over rect.
void verticalGradient(Canvas& c, CGRect rect, Rgb top, Rgb bottom, double band = 0.5) {
    // An opaque ground first: the bands' anti-aliased edges must not let light through.
    c.fillRect(rect, color(top).get());
    for (double y = 0; y < rect.size.height; y += band) {
        double t = rect.size.height > band ? y / (rect.size.height - band) : 0;
        c.fillRect(CGRectMake(rect.origin.x, rect.origin.y + y, rect.size.width, band + 0.01), color(mix(top, bottom, t)).get());
    }
}

// The app's night sky: deep indigo into plum, with soft glows and a faint grid of
// fine diagonal lines so that the translucent panels have something to blur.
bool writeBackground(const fs::path& file) {
    const double w = 320, h = 568;
    Canvas c(w, h, 2);
    c.clear();
    verticalGradient(c, CGRectMake(0, 0, w, h), {0.07, 0.09, 0.24}, {0.27, 0.08, 0.30});
    const struct {
        double x, y, r;
        Rgb rgb;
        double a;
    } glows[] = {{60, 120, 110, {0.20, 0.55, 0.95}, 0.35},
                 {270, 300, 130, {0.90, 0.30, 0.60}, 0.30},
                 {120, 500, 120, {0.10, 0.75, 0.70}, 0.25},
                 {300, 40, 70, {0.95, 0.70, 0.30}, 0.20}};
    for (const auto& g : glows) c.fillPath(circle({g.x, g.y}, g.r), color(g.rgb, g.a).get());
    c.blurRect(CGRectMake(0, 0, w, h), 40);
    for (double x = -h; x < w; x += 16) c.drawLine({x, 0}, {x + h, h}, UIColor::colorWithWhite(1, 0.035).get(), 0.5);
    return c.writePNG(file.string());
}

// A white gear of 30 points, drawn at scale 2.
bool writeSettingsIcon(const fs::path& file) {
    Canvas c(30, 30, 2);
    c.clear();
    auto white = UIColor::whiteColor();
    Path ring = circle({15, 15}, 7.2);
    c.strokePath(ring, white.get(), 4.6);
    for (int i = 0; i < 8; ++i) {
        // The tooth is drawn pointing up and turned about the centre in steps of 45 degrees; save
        // and restore keep the turns from adding up. It spans radii 8 to 13.5, while the ring's
        // stroke spans 4.9 to 9.5 (7.2 plus or minus 2.3), so the two overlap by 1.5 and leave no
        // gap.
        c.save();
        c.translate(15, 15);
        c.concat(CGAffineTransformMakeRotation(i * M_PI / 4));
        c.fillRoundedRect(CGRectMake(-2.2, -13.5, 4.4, 5.5), 1.2, white.get());
        c.restore();
    }
    return c.writePNG(file.string());
}

// The app icon: a violet-to-coral square with a tinted banner and a sound wave.
bool writeAppIcon(const fs::path& file, double scale) {
    const double s = 60;
    Canvas c(s, s, scale);
    c.clear();
    c.save();
    c.clipRoundedRect(CGRectMake(0, 0, s, s), 13);
    verticalGradient(c, CGRectMake(0, 0, s, s), {0.36, 0.22, 0.85}, {0.98, 0.42, 0.45}, 0.25);
    c.restore();
    c.drawShadow(CGRectMake(9, 17, 42, 22), 6, UIColor::blackColor().get(), 0.35, CGSizeMake(0, 2), 3);
    c.fillRoundedRect(CGRectMake(9, 17, 42, 22), 6, UIColor::colorWithWhite(1, 0.92).get());
    c.fillRoundedRect(CGRectMake(13, 21, 8, 8), 2.5, color({0.36, 0.22, 0.85}).get());
    c.fillRoundedRect(CGRectMake(24, 22, 22, 3), 1.5, UIColor::colorWithWhite(0.25, 1).get());
    c.fillRoundedRect(CGRectMake(24, 28, 16, 2.5), 1.25, UIColor::colorWithWhite(0.55, 1).get());
    for (int i = 0; i < 3; ++i) {
        double r = 4 + 3.5 * i;
        Path arc;
        const int steps = 12;
        for (int k = 0; k <= steps; ++k) {
            double a = -M_PI / 4 + (M_PI / 2) * k / steps;
            CGPoint p{22 + r * std::cos(a), 46 + r * std::sin(a)};
            if (k == 0) arc.moveTo(p);
            else arc.lineTo(p);
        }
        c.strokePath(arc, UIColor::colorWithWhite(1, 0.9 - 0.2 * i).get(), 1.6);
    }
    c.fillPath(circle({19, 46}, 2.2), UIColor::whiteColor().get());
    return c.writePNG(file.string());
}

// A photo (sunset over hills), an arrow, and a banner tinted with the photo's
// dominant colour, computed by the same rule the app and the extension use.
bool writeFaqPicture(const fs::path& file) {
    Canvas photo(100, 80, 2);
    photo.clear();
    verticalGradient(photo, CGRectMake(0, 0, 100, 80), {0.98, 0.55, 0.25}, {0.55, 0.20, 0.45});
    photo.fillPath(circle({66, 40}, 13), color({1.0, 0.85, 0.45}).get());
    Path hills;
    hills.moveTo({0, 58}).curveTo({25, 42}, {45, 66}, {70, 54}).curveTo({85, 47}, {95, 52}, {100, 50});
    hills.lineTo({100, 80}).lineTo({0, 80}).close();
    photo.fillPath(hills, color({0.18, 0.10, 0.25}).get());
    objc::Strong<UIImage> image = photo.snapshot();
    objc::Strong<UIColor> tint = store::dominantColor(image.get());

    const double w = 280, h = 110;
    Canvas c(w, h, 2);
    c.clear();
    c.fillRoundedRect(CGRectMake(0, 0, w, h), 10, UIColor::colorWithWhite(0, 0.25).get());
    c.save();
    c.clipRoundedRect(CGRectMake(10, 15, 100, 80), 8);
    c.drawImage(image.get(), CGRectMake(10, 15, 100, 80));
    c.restore();
    Path arrow;
    arrow.moveTo({120, 55}).lineTo({142, 55});
    c.strokePath(arrow, UIColor::whiteColor().get(), 2);
    Path head;
    head.moveTo({142, 49}).lineTo({150, 55}).lineTo({142, 61}).close();
    c.fillPath(head, UIColor::whiteColor().get());
    CGRect banner = CGRectMake(158, 33, 112, 44);
    c.fillRoundedRect(banner, 8, tint->colorWithAlphaComponent(0.85).get());
    c.fillRoundedRect(CGRectMake(166, 43, 14, 14), 3.5, UIColor::colorWithWhite(1, 0.9).get());
    auto font = UIFont::fontWithName("HelveticaNeue-Light", 10);
    c.drawText("New message", font.get(), UIColor::whiteColor().get(), CGRectMake(186, 40, 80, 14), TextAlignment::Left);
    c.drawText("Lunch at one?", font.get(), UIColor::colorWithWhite(1, 0.8).get(), CGRectMake(186, 54, 80, 14),
               TextAlignment::Left);
    return c.writePNG(file.string());
}

} // namespace

bool writeAppPictures(const std::string& bundleFolder, std::string* error) {
    fs::path dir(bundleFolder);
    std::error_code ec;
    fs::create_directories(dir / "FAQ", ec);
    if (ec) {
        if (error) *error = (dir / "FAQ").string() + ": " + ec.message();
        return false;
    }
    const struct {
        const char* name;
        bool ok;
    } results[] = {
        {"Background.png", writeBackground(dir / "Background.png")},
        {"Settings.png", writeSettingsIcon(dir / "Settings.png")},
        {"AppIcon60x60.png", writeAppIcon(dir / "AppIcon60x60.png", 1)},
        {"AppIcon60x60@2x.png", writeAppIcon(dir / "AppIcon60x60@2x.png", 2)},
        {"FAQ/picture-colour.png", writeFaqPicture(dir / "FAQ" / "picture-colour.png")},
    };
    for (const auto& r : results) {
        if (!r.ok) {
            if (error) *error = "cannot write " + (dir / r.name).string();
            return false;
        }
    }
    return true;
}

bool writeDesktopIcons(const std::string& themeFolder, const std::string& name, std::string* error) {
    for (int size : kDesktopIconSizes) {
        std::string n = std::to_string(size);
        fs::path dir = fs::path(themeFolder) / (n + "x" + n) / "apps";
        std::error_code ec;
        fs::create_directories(dir, ec);
        // The 60-point icon at the scale that makes it exactly size pixels wide.
        if (ec || !writeAppIcon(dir / (name + ".png"), size / 60.0)) {
            if (error) *error = "cannot write " + (dir / (name + ".png")).string();
            return false;
        }
    }
    return true;
}

} // namespace appresources
