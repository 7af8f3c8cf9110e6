#include "DisplayLink.h"

#include "Animation.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <atomic>

namespace uikit {

namespace {
// Links that exist: without one, changes need not wake the loop.
std::atomic<int> g_links{0};
// A pass is already asked for and has not started yet.
std::atomic<bool> g_wakePending{false};
// A frame this close to its interval's end is not worth a timer of its own.
constexpr double kSlack = 1e-4;
} // namespace

void wakeDisplayLinks() {
    if (g_links.load(std::memory_order_relaxed) == 0) return;
    if (g_wakePending.exchange(true)) return;
    NSRunLoop::mainRunLoop()->post([] { g_wakePending = false; });
}

DisplayLink::DisplayLink(std::function<bool()> draw, double interval) : draw_(std::move(draw)), interval_(interval) {
    ++g_links;
    observer_ = NSRunLoop::mainRunLoop()->addObserver([this] { pass(); });
}

DisplayLink::~DisplayLink() {
    NSRunLoop::mainRunLoop()->removeObserver(observer_);
    if (wake_) wake_->invalidate();
    --g_links;
}

bool DisplayLink::frameDue() const { return displayGeneration() != drawnGeneration_ || hasRunningAnimations(); }

void DisplayLink::pass() {
    if (!frameDue()) return;
    if (now() < lastFrame_ + interval_ - kSlack) {
        wakeAt(lastFrame_ + interval_);
        return;
    }
    draw();
}

void DisplayLink::drawNow() {
    if (frameDue()) draw();
}

void DisplayLink::draw() {
    if (wake_) {
        wake_->invalidate();
        wake_ = nullptr;
    }
    // Frames keep their cadence from where each began, however long drawing takes.
    double began = now();
    // A frame that no timer of the link asked for, a whole interval after the last: the
    // screen was at rest.
    bool afterRest = !woke_ && began >= lastFrame_ + interval_;
    woke_ = false;
    if (!draw_()) return;
    // Whatever drawing itself changed (layout) is in the frame.
    drawnGeneration_ = displayGeneration();
    // After a rest the next frame may come half an interval later: what the change that
    // woke the screen set going (a banner put up by the next pass, an animation at its
    // start) shows that much sooner.
    lastFrame_ = afterRest ? began - interval_ / 2 : began;
    ++frames_;
    if (hasRunningAnimations()) wakeAt(lastFrame_ + interval_);
}

void DisplayLink::wakeAt(double when) {
    if (wake_ && wake_->isValid()) return;
    double in = std::max(when - now(), kSlack);
    // The timer only wakes the loop: the pass that follows draws. It repeats, and goes at its
    // first tick, so that like the frame clock it is no pending event of the loop's
    // (NSRunLoop::nextOneShotDueTime leaves it out).
    wake_ = NSTimer::scheduledTimerWithTimeInterval(in, true, [this](NSTimer* t) {
        t->invalidate();
        wake_ = nullptr;
        woke_ = true;
    });
}

} // namespace uikit
