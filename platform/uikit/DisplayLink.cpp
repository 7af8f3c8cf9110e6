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
    if (!draw_()) return;
    // Whatever drawing itself changed (layout) is in the frame.
    drawnGeneration_ = displayGeneration();
    lastFrame_ = began;
    ++frames_;
    if (hasRunningAnimations()) wakeAt(lastFrame_ + interval_);
}

void DisplayLink::wakeAt(double when) {
    if (wake_ && wake_->isValid()) return;
    double in = std::max(when - now(), kSlack);
    // The timer only wakes the loop: the pass that follows draws.
    wake_ = NSTimer::scheduledTimerWithTimeInterval(in, false, [this](NSTimer*) { wake_ = nullptr; });
}

} // namespace uikit
