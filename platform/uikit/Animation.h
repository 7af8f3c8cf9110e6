#pragma once
// Shared state of block animations and redrawing, internal to the view module.
#include "platform/uikit/CALayer.h"

#include <functional>
#include <memory>
#include <vector>

namespace uikit {

// One animateWithDuration call: when it ends and what it reports.
struct AnimationGroup {
    std::function<void(bool)> completion; // run once at the end
    int moved = 0;                        // property animations it started
    int takenOver = 0;                    // of those, replaced before their end
};

// The innermost animation block being run, or null outside one (or with animations off).
struct AnimationContext {
    double duration = 0;                                          // seconds
    double delay = 0;                                             // seconds before the motion starts
    UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut; // easing
    std::shared_ptr<AnimationGroup> group;                        // what the block belongs to
    double begin = 0;                                             // run-loop time the motion starts
};
const AnimationContext* currentAnimation();
void pushAnimation(AnimationContext ctx);
void popAnimation();
// Animations are disabled inside performWithoutAnimation.
bool animationsEnabled();
void setAnimationsEnabledFlag(bool enabled);

// Layers with animations that may still run; drawn again while any does.
void registerAnimatingLayer(CALayer* layer);
void unregisterAnimatingLayer(CALayer* layer);
// Calls fn with every layer registered as animating (some may have ended since).
void forEachAnimatingLayer(const std::function<void(CALayer*)>& fn);

// The main run loop's clock; while a frame is drawn, the frame's time, so that everything
// in it (also what views read of their presentation) is drawn at one moment.
double now();
// Holds now() at t while it lives (drawing a frame).
class FrameTime {
public:
    explicit FrameTime(double t);
    ~FrameTime();
    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;

private:
    double previous_; // the time held before, or NaN
};
// Eased progress 0…1 of a block animation at fraction t.
double applyCurve(UIViewAnimationCurve curve, double t);

} // namespace uikit
