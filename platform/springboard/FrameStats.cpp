#include "FrameStats.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIView.h"

void FrameStats::noteFrame(double took) {
    ++frames_;
    renderSeconds_ += took;
    recentRender_ = recentRender_ == 0 ? took : recentRender_ * 0.9 + took * 0.1;
    lastRender_ = took;
    if (UIView* b = awaitingFirstFrame_.get()) {
        if (b->presentationFrame().maxY() > 0) {
            bannerLatency_ = NSRunLoop::mainRunLoop()->now() - postedAt_;
            awaitingFirstFrame_.reset();
        }
    }
}

void FrameStats::watchBanner(UIView* banner) {
    awaitingFirstFrame_ = banner;
    bannerLatency_ = -1;
}
