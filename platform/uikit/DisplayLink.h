#pragma once
// Frames on the main run loop only while the picture changes. After each pass of the loop
// the link draws when something changed since its last frame or an animation runs, no
// sooner than one frame interval after that frame (half an interval after a frame that
// ended a rest); when it has to wait it sets a one-shot timer for the interval's end. With
// nothing changing it sets no timer, so the loop sleeps until the next event.
#include "platform/objc/Object.h"

#include <cstdint>
#include <functional>
#include <limits>

class NSTimer;

namespace uikit {

class DisplayLink {
public:
    // draw makes one frame of everything changed so far and says whether it did (false:
    // it cannot now, e.g. no buffer is free; the link tries again at the next pass).
    explicit DisplayLink(std::function<bool()> draw, double interval = 1.0 / 60);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Something changed since the last frame, or an animation runs.
    bool frameDue() const;
    // Draws at once when a frame is due, whatever the interval (a frame that must not wait).
    void drawNow();
    // Frames drawn by the link so far.
    uint64_t frames() const { return frames_; }

private:
    void pass();
    void draw();
    void wakeAt(double when);

    std::function<bool()> draw_;                                  // makes one frame
    double interval_;                                             // seconds between frames at most
    unsigned long drawnGeneration_ = 0;                           // display counter after the last frame
    double lastFrame_ = -std::numeric_limits<double>::infinity(); // run-loop time of the last frame
    uint64_t observer_ = 0;                                       // the run-loop observer's id
    objc::Strong<NSTimer> wake_;                                  // the pending end of an interval, or null
    bool woke_ = false;                                           // the wake timer fired since the last frame
    uint64_t frames_ = 0;                                         // see frames()
};

// Makes sure the main run loop passes once more, so that display links see a change made
// after they looked in this pass. Cheap: at most one wake-up is pending at a time.
void wakeDisplayLinks();

} // namespace uikit
