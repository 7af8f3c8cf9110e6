#pragma once
// Explicit layer animations: a key path animated through values at key times, timed by a
// Bézier function over the whole duration. Added to a layer with CALayer::addAnimation.
#include "platform/uikit/CAMediaTimingFunction.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCAFillModeRemoved = "removed";
inline constexpr std::string_view kCAFillModeForwards = "forwards";
inline constexpr std::string_view kCAFillModeBackwards = "backwards";
inline constexpr std::string_view kCAFillModeBoth = "both";

// What every layer animation shares.
class CAAnimation : public objc::NSObject {
    OBJC_CLASS_DECLARE(CAAnimation)
public:
    CAAnimation();
    ~CAAnimation() override;

    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Absolute run-loop time to start at; 0 means "when added".
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    CAMediaTimingFunction* timingFunction() const { return timingFunction_.get(); }
    void setTimingFunction(CAMediaTimingFunction* f) { timingFunction_ = f; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string_view mode) { fillMode_ = mode; }
    // Removed from its layer once it has ended (true by default).
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }

private:
    double duration_ = 0.25;                             // seconds; 0 or less means 0.25
    double beginTime_ = 0;                               // see beginTime()
    objc::Strong<CAMediaTimingFunction> timingFunction_; // null: linear
    std::string fillMode_{kCAFillModeRemoved};           // what shows outside the active time
    bool removedOnCompletion_ = true;                    // see isRemovedOnCompletion()
};

class CAKeyframeAnimation : public CAAnimation {
    OBJC_CLASS_DECLARE(CAKeyframeAnimation)
public:
    CAKeyframeAnimation() = default;

    static objc::Strong<CAKeyframeAnimation> animationWithKeyPath(std::string_view keyPath);

    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string_view p) { keyPath_ = p; }
    const std::vector<double>& values() const { return values_; }
    void setValues(std::vector<double> v) { values_ = std::move(v); }
    // Fractions 0…1, one per value, non-decreasing; empty spaces the values evenly.
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }

    // The animated value at local time t seconds since the start (clamped to the duration);
    // no value when there are no values.
    bool valueAtTime(double t, double* out) const;
    double effectiveDuration() const;
    // A copy, so that later changes to this object do not affect a running animation.
    objc::Strong<CAKeyframeAnimation> copy() const;

private:
    std::string keyPath_;          // e.g. "transform.rotation.z", "opacity"
    std::vector<double> values_;   // the keyframe values (radians, points or factors)
    std::vector<double> keyTimes_; // see keyTimes()
};
