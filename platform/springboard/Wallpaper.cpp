#include "Wallpaper.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

objc::Strong<UIImage> makeWallpaper(double width, double height, double scale) {
    Canvas c(width, height, scale);
    const double top[3] = {0.07, 0.18, 0.42}, bottom[3] = {0.36, 0.14, 0.45};
    const int bands = static_cast<int>(height);
    for (int i = 0; i < bands; ++i) {
        double t = static_cast<double>(i) / (bands - 1);
        c.fillRect(CGRectMake(0, i, width, 1.0),
                   UIColor::colorWithRed(top[0] + (bottom[0] - top[0]) * t, top[1] + (bottom[1] - top[1]) * t,
                                         top[2] + (bottom[2] - top[2]) * t, 1)
                       .get());
    }
    c.fillRoundedRect(CGRectMake(-60, 300, 220, 220), 110, UIColor::colorWithRed(0.4, 0.6, 1, 0.18).get());
    c.fillRoundedRect(CGRectMake(180, 80, 200, 200), 100, UIColor::colorWithRed(1, 0.5, 0.8, 0.14).get());
    c.blurRect(CGRectMake(0, 0, width, height), 18);
    return c.snapshot();
}
