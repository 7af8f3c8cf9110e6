#include "AppHostView.h"

#include "ClockText.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <cmath>

void AppHostView::registerMethods(objc::ClassBuilder<AppHostView>& b) {
    b.method<&AppHostView::layoutSubviews>("layoutSubviews");
    b.method<&AppHostView::insertText>("insertText:");
    b.method<&AppHostView::deleteBackward>("deleteBackward");
    b.method<&AppHostView::resignFirstResponder>("resignFirstResponder");
}
OBJC_CLASS_DEFINE(AppHostView, UIView)

void AppHostView::setFrameSource(const uint8_t* pixels, int width, int height, int stride,
                                 std::chrono::steady_clock::time_point committedAt) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
    committedAt_ = committedAt;
    awaitingDraw_ = pixels != nullptr;
    uikit::setNeedsDisplay();
}

void AppHostView::clearFrameSource() {
    if (!pixels_) return;
    pixels_ = nullptr;
    awaitingDraw_ = false;
    uikit::setNeedsDisplay();
}

void AppHostView::insertText(NSString* text) {
    if (!text || !textHandler_) return;
    // The call goes through a copy, so a handler that replaces textHandler_ while running does not
    // destroy itself.
    auto handler = textHandler_;
    handler(text->str());
}

void AppHostView::deleteBackward() {
    if (!backspaceHandler_) return;
    auto handler = backspaceHandler_;
    handler();
}

void AppHostView::layoutSubviews() {
    if (!clock_) {
        clock_ = makeView<UILabel>();
        clock_->setFont(UIFont::boldSystemFontOfSize(12));
        clock_->setTextColor(UIColor::whiteColor());
        clock_->setTextAlignment(NSTextAlignmentCenter);
        clock_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
        clock_->setHidden(statusBarHidden_);
        addSubview(clock_);
        updateClock();
    }
    clock_->setFrame(CGRectMake(0, 0, bounds().size.width, 20 * bounds().size.height / 568));
}

void AppHostView::setStatusBarHidden(bool hidden) {
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    if (clock_) clock_->setHidden(hidden);
}

void AppHostView::updateClock() {
    if (!clock_) return;
    clock_->setTextString(springboard::clockText("%H:%M"));
}

bool AppHostView::needsWholeFrame() {
    // The app's frame is scaled (filtered) while the view grows or shrinks.
    CGSize size = presentationFrame().size;
    return pixels_ && (std::fabs(size.width * 2 - width_) > 1e-6 || std::fabs(size.height * 2 - height_) > 1e-6);
}

bool AppHostView::drawsOpaquely() {
    // White before the first frame; the app's frames are opaque, drawn pixel for pixel.
    return !needsWholeFrame();
}

void AppHostView::draw(Canvas& canvas) {
    CGSize size = presentationFrame().size;
    CGRect all = CGRectMake(0, 0, size.width, size.height);
    if (!pixels_) {
        canvas.fillRect(all, UIColor::whiteColor().get());
        return;
    }
    canvas.drawPixels(pixels_, width_, height_, stride_, all);
    // Redraws of a frame already measured add no sample.
    if (!awaitingDraw_) return;
    awaitingDraw_ = false;
    double delay = std::chrono::duration<double>(std::chrono::steady_clock::now() - committedAt_).count();
    if (latencies_.size() < kLatencySamples) latencies_.push_back(delay);
    else latencies_[nextLatency_] = delay;
    // The position advances during filling too, so after sample 512 it is back at 0, and sample
    // 513 overwrites the oldest.
    nextLatency_ = (nextLatency_ + 1) % kLatencySamples;
}
