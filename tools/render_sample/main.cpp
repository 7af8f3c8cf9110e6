// Renders a sample view tree (a wallpaper gradient, a rounded banner with a tinted
// backdrop, a label and an image) to the PNG file named on the command line.
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIBackdropView.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace objc;

namespace {

// A vertical gradient from deep blue to orange, with soft diagonal bands for texture.
class Wallpaper : public UIView {
public:
    // Paints strips 2 points high. t runs from 0 at the top towards 1 at the bottom, so the colour
    // goes from (0.1, 0.2, 0.6) to about (0.9, 0.5, 0.2). The sine repeats about every 113 points
    // and moves red and blue in opposite directions by up to 0.08.
    void draw(Canvas& c) override {
        CGRect b = bounds();
        for (double y = 0; y < b.size.height; y += 2) {
            double t = y / b.size.height;
            double band = 0.08 * std::sin(y / 18.0);
            c.fillRect(CGRectMake(0, y, b.size.width, 2),
                       UIColor::colorWithRed(0.1 + 0.8 * t + band, 0.2 + 0.3 * t, 0.6 - 0.4 * t - band, 1).get());
        }
    }
};

// A small round icon drawn into pixels: a white disc on green.
Strong<UIImage> sampleIcon() {
    const int n = 60;
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            bool disc = std::hypot(x - n / 2.0 + 0.5, y - n / 2.0 + 0.5) < n * 0.3;
            p[0] = disc ? 255 : 40;
            p[1] = disc ? 255 : 180;
            p[2] = disc ? 255 : 90;
            p[3] = 255;
        }
    return UIImage::imageWithPixels(n, n, 3, std::move(px));
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: render_sample OUTPUT.png\n  renders a sample view tree into the PNG file OUTPUT.png\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "render_sample: %s\n%s", argc != 2 ? "needs one OUTPUT.png" : "unknown option", usage);
        return 2;
    }
    auto window = UIWindow::create();
    window->addSubview(UIView::create<Wallpaper>(window->bounds()));

    auto banner = UIView::create(CGRectMake(8, 28, 304, 64));
    banner->layer()->setCornerRadius(12);
    banner->setClipsToBounds(true);
    auto backdrop = _UIBackdropView::create(2060);
    backdrop->inputSettings()->setColorTint(UIColor::colorWithRed(0.85, 0.2, 0.45, 1));
    backdrop->inputSettings()->setColorTintAlpha(0.55);
    backdrop->setBlurRadius(0.6); // 12 points at the style's base radius of 20
    banner->insertSubviewAtIndex(backdrop, 0);

    auto icon = UIImageView::create(sampleIcon());
    icon->setFrame(CGRectMake(14, 14, 20, 20));
    icon->layer()->setCornerRadius(6);
    icon->setClipsToBounds(true);
    banner->addSubview(icon);
    auto title = UIView::create<UILabel>(CGRectMake(46, 12, 250, 20));
    title->setTextString("Parlume");
    title->setFont(UIFont::boldSystemFontOfSize(14));
    title->setTextColor(UIColor::whiteColor());
    banner->addSubview(title);
    auto body = UIView::create<UILabel>(CGRectMake(46, 32, 250, 20));
    body->setTextString("A tinted, blurred banner over the wallpaper");
    body->setFont(UIFont::fontWithName("HelveticaNeue-Light", 12));
    body->setTextColor(UIColor::whiteColor());
    banner->addSubview(body);
    window->addSubview(banner);

    if (!window->screenshot(argv[1])) {
        std::fprintf(stderr, "render_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
