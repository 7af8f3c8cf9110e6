#include "app/shell/MenuButtonGeometry.h"

namespace app {

std::array<BarFrame, 3> menuBarFrames(const MenuButtonSettings& s, CGSize bounds) {
    const int64_t n = 3;
    // With the default settings in 64 by 43 points, y is (43 - 6 - 10) / 2 = 13.5, cut to 13, and
    // x is 19; the bars then start at 13, 20 and 27.
    double y = static_cast<double>(static_cast<int64_t>(
        (bounds.height - static_cast<double>(s.barHeight * n) - static_cast<double>(s.barSpacing * (n - 1))) * 0.5));
    double x = static_cast<double>(static_cast<int64_t>((bounds.width - static_cast<double>(s.barWidth)) * 0.5));
    std::array<BarFrame, 3> bars{};
    for (BarFrame& bar : bars) {
        bar.frame = CGRectMake(x, y, static_cast<double>(s.barWidth), static_cast<double>(s.barHeight));
        bar.cornerRadius = static_cast<double>(s.barHeight / 2);
        y += static_cast<double>(s.barHeight + s.barSpacing);
    }
    return bars;
}

CGAffineTransform BarModelValue::transform() const {
    // Rotating inside the translation keeps the offset vertical whatever the angle.
    return CGAffineTransformRotate(CGAffineTransformMakeTranslation(0, translationY), rotationZ);
}

std::array<BarAnimation, 3> menuBarAnimations(const MenuButtonSettings& s, bool selected, double currentOpacity) {
    const double d = static_cast<double>(s.barHeight + s.barSpacing);
    const std::vector<double> times(kMenuKeyframeTimes.begin(), kMenuKeyframeTimes.end());
    const double duration = s.animationDuration;
    auto keyframes = [&](const char* keyPath, const char* key, std::vector<double> values) {
        return KeyframeAnimation{keyPath, key, std::move(values), times, duration, kMenuBarTiming};
    };
    std::array<BarAnimation, 3> bars;
    if (selected) {
        bars[0].animations = {keyframes("transform.rotation.z", "rotation", {0, kDeg145, kDeg130, kDeg135}),
                              keyframes("transform.translation.y", "translation", {0, d, d, d})};
        bars[0].model = {true, d, kDeg135, 1};
        bars[1].animations = {
            KeyframeAnimation{"opacity", "opacity", {currentOpacity, 0.0}, {0.0, 1.0}, duration * 0.5, kDefaultTiming}};
        bars[1].model = {false, 0, 0, 0.0};
        bars[2].animations = {keyframes("transform.rotation.z", "rotation", {0, -kDeg145, -kDeg130, -kDeg135}),
                              keyframes("transform.translation.y", "translation", {0, -d, -d, -d})};
        bars[2].model = {true, -d, -kDeg135, 1};
    } else {
        bars[0].animations = {keyframes("transform.rotation.z", "rotation", {kDeg135, -kDeg10, kDeg5, 0}),
                              keyframes("transform.translation.y", "translation", {d, 0, 0, 0})};
        bars[0].model = {true, 0, 0, 1};
        bars[1].animations = {KeyframeAnimation{
            "opacity", "opacity", {currentOpacity, currentOpacity, currentOpacity, 1.0}, times, duration, kDefaultTiming}};
        bars[1].model = {false, 0, 0, 1.0};
        bars[2].animations = {keyframes("transform.rotation.z", "rotation", {-kDeg135, kDeg10, -kDeg5, 0}),
                              keyframes("transform.translation.y", "translation", {-d, 0, 0, 0})};
        bars[2].model = {true, 0, 0, 1};
    }
    return bars;
}

} // namespace app
