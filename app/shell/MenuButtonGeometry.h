#pragma once
// The menu button's three bars as numbers: their frames inside the button, their
// tint alpha, and the keyframe animations that turn them into a cross and back,
// with the model values each layer keeps afterwards.
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The button's settings, with the defaults createBars applies once.
struct MenuButtonSettings {
    int64_t barWidth = 26;          // points
    int64_t barHeight = 2;          // points
    int64_t barSpacing = 5;         // gap between two bars, points
    double animationDuration = 0.5; // seconds
};

struct BarFrame {
    CGRect frame;        // in the button's bounds
    double cornerRadius; // barHeight / 2 in whole-number division
    bool operator==(const BarFrame&) const = default;
};

// updateBarFrame: bars centred in the bounds, x and first y truncated toward zero.
std::array<BarFrame, 3> menuBarFrames(const MenuButtonSettings& settings, CGSize bounds);

// updateBarTint: the bars' alpha over barTint, full while pressed, dimmed at rest.
inline double menuBarAlpha(bool highlighted) { return highlighted ? 1.0 : 0.6; }

// A media timing function: the cubic Bézier of the button, or the platform's default.
struct TimingFunction {
    bool isDefault = false;                   // kCAMediaTimingFunctionDefault
    float c1x = 0, c1y = 0, c2x = 0, c2y = 0; // control points, single precision, when not default
    bool operator==(const TimingFunction&) const = default;
};
inline constexpr TimingFunction kMenuBarTiming{false, 1.0f, 0.0f, 0.645f, 0.65f};
inline constexpr TimingFunction kDefaultTiming{true, 0, 0, 0, 0};
inline constexpr std::array<double, 4> kMenuKeyframeTimes{0.0, 0.45, 0.75, 1.0};

// Angles of the animation, in radians.
inline constexpr double kDeg145 = 2.530727415391778;
inline constexpr double kDeg130 = 2.2689280275926285;
inline constexpr double kDeg135 = 2.356194490192345;
inline constexpr double kDeg10 = 0.17453292519943295;
inline constexpr double kDeg5 = 0.08726646259971647;

// One CAKeyframeAnimation, fill mode forwards.
struct KeyframeAnimation {
    std::string keyPath;          // "transform.rotation.z", "transform.translation.y" or "opacity"
    std::string key;              // the animation's key: "rotation", "translation" or "opacity"
    std::vector<double> values;   // one per key time
    std::vector<double> keyTimes; // 0…1
    double duration = 0;          // seconds
    TimingFunction timing;        // applied across the keyframes
    bool operator==(const KeyframeAnimation&) const = default;
};

// The model value a bar's layer keeps once its animations have ended.
struct BarModelValue {
    bool isTransform = false; // bar1 and bar3: a transform; bar2: an opacity
    double translationY = 0;  // the transform: translate by (0, translationY, 0) …
    double rotationZ = 0;     // … then rotate about z (the platform's rotate of that transform)
    double opacity = 1;       // bar2's opacity
    // The transform in the plane: the rotation applied first, then the translation.
    CGAffineTransform transform() const;
    bool operator==(const BarModelValue&) const = default;
};

struct BarAnimation {
    std::vector<KeyframeAnimation> animations; // added to the bar's layer in this order
    BarModelValue model;                       // set after they are added
};

// animateBars: for bar1, bar2, bar3. currentOpacity is bar2's layer opacity when
// the animation starts (its first values).
std::array<BarAnimation, 3> menuBarAnimations(const MenuButtonSettings& settings, bool selected, double currentOpacity);

} // namespace app
