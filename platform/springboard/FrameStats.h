#pragma once
// The screen's frame figures: how many frames were drawn and how long they took, and
// how long a banner took from its bulletin's post to the first frame that shows it.
#include "platform/objc/Object.h"

class UIView;

class FrameStats {
public:
    // A frame was drawn (offscreen, or by the window itself) in took seconds; times the
    // banner waited for when this frame is the first to show it.
    void noteFrame(double took);
    // A bulletin came (or changed its texts) at this run-loop time.
    void notePosted(double now) { postedAt_ = now; }
    // The banner that has just been put up: the next frame that shows it ends its latency.
    void watchBanner(UIView* banner);

    unsigned long frames() const { return frames_; }
    // Seconds: a smoothed frame, and the last one.
    double recentRender() const { return recentRender_; }
    double lastRender() const { return lastRender_; }
    // Seconds from the post to the first frame with its banner; -1 until measured.
    double bannerLatency() const { return bannerLatency_; }

private:
    unsigned long frames_ = 0;              // frames drawn
    double renderSeconds_ = 0;              // time spent drawing them
    double recentRender_ = 0;               // smoothed time of one frame, seconds
    double lastRender_ = 0;                 // time of the last frame, seconds
    objc::Weak<UIView> awaitingFirstFrame_; // banner not yet drawn on screen
    double postedAt_ = 0;                   // when its bulletin came
    double bannerLatency_ = -1;             // post to first frame with it, seconds
};
