#include "BouncingBallsLoader.h"

#include "Animation.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kFrameInterval = 1.0 / 60;
// NaN, infinite and negative values all become 0, so the layout arithmetic stays finite for
// ordinary sizes.
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
} // namespace

void BouncingBallsLoader::registerMethods(objc::ClassBuilder<BouncingBallsLoader>& b) {
    b.method<&BouncingBallsLoader::initWithView>("initWithView:");
    b.method<&BouncingBallsLoader::jumpHeight>("jumpHeight");
    b.method<&BouncingBallsLoader::setJumpHeight>("setJumpHeight:");
    b.method<&BouncingBallsLoader::zoom>("zoom");
    b.method<&BouncingBallsLoader::setZoom>("setZoom:");
    b.method<&BouncingBallsLoader::separation>("separation");
    b.method<&BouncingBallsLoader::setSeparation>("setSeparation:");
    b.method<&BouncingBallsLoader::text>("text");
    b.method<&BouncingBallsLoader::setText>("setText:");
    b.method<&BouncingBallsLoader::show>("show");
    b.method<&BouncingBallsLoader::remove>("remove");
    b.method<&BouncingBallsLoader::isShowing>("isShowing");
    b.method<&BouncingBallsLoader::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(BouncingBallsLoader, UIView)

BouncingBallsLoader::BouncingBallsLoader() = default;
BouncingBallsLoader::~BouncingBallsLoader() {
    // Dropping the reference alone need not end a scheduled timer, since the run loop can hold it
    // too.
    if (timer_) timer_->invalidate();
}

Strong<objc::Object> BouncingBallsLoader::initWithView(UIView* view) {
    auto r = objc::send<Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRect{});
    // An initialiser may hand back a different object or null; the set-up below applies only when
    // it returned this one.
    if (r.get() != this) return r;
    // Held weakly because the host owns the loader once it is a subview, and a strong reference
    // back would keep both alive.
    host_ = objc::Weak<UIView>(view);
    setUserInteractionEnabled(false);
    for (int i = 0; i < kBalls; ++i) {
        auto ball = UIView::create(CGRect{});
        ball->setBackgroundColor(UIColor::whiteColor());
        ball->setUserInteractionEnabled(false);
        addSubview(ball);
        balls_.push_back(ball);
    }
    label_ = UIView::create<UILabel>(CGRect{});
    label_->setTextColor(UIColor::whiteColor());
    label_->setFont(UIFont::fontWithName("HelveticaNeue-Light", 14));
    label_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(label_);
    placeInHost();
    return r;
}

Strong<BouncingBallsLoader> BouncingBallsLoader::create(UIView* view) {
    auto l = objc::make<BouncingBallsLoader>();
    return objc::cast<BouncingBallsLoader>(objc::send<Strong<objc::Object>>(l, "initWithView:"_sel, view));
}

double BouncingBallsLoader::jumpHeight() { return jumpHeight_; }
double BouncingBallsLoader::zoom() { return zoom_; }
double BouncingBallsLoader::separation() { return separation_; }
// The label does not exist until initWithView: has run, so the text is null before that.
Strong<NSString> BouncingBallsLoader::text() { return label_ ? label_->text() : Strong<NSString>(); }

// As in the other size setters, the value is cleaned before it is compared, so setting -5 when the
// height is already 0 changes nothing and skips the layout.
void BouncingBallsLoader::setJumpHeight(double h) {
    h = nonNegative(h);
    if (h == jumpHeight_) return;
    jumpHeight_ = h;
    placeInHost();
}
void BouncingBallsLoader::setZoom(double z) {
    z = nonNegative(z);
    if (z == zoom_) return;
    zoom_ = z;
    placeInHost();
}
void BouncingBallsLoader::setSeparation(double s) {
    s = nonNegative(s);
    if (s == separation_) return;
    separation_ = s;
    placeInHost();
}
void BouncingBallsLoader::setText(NSString* text) {
    if (label_) label_->setText(text);
}

bool BouncingBallsLoader::isShowing() { return showing_; }

// A box just large enough for the row, its bounce and the label, centred in the host.
void BouncingBallsLoader::placeInHost() {
    // There is one gap fewer than there are balls. The box is never narrower than 120 points,
    // which leaves the caption room when the row is short.
    double rowWidth = kBalls * zoom_ + (kBalls - 1) * separation_;
    double w = std::max(rowWidth, 120.0);
    double h = jumpHeight_ + zoom_ + kLabelGap + kLabelHeight;
    CGRect host = host_.get() ? host_.get()->bounds() : CGRect{};
    // A 120 point box in a 320 point wide host starts at (320 - 120) / 2 = 100. If the host is
    // gone, the zero rectangle centres the box on the origin.
    CGRect f{{host.origin.x + (host.size.width - w) / 2, host.origin.y + (host.size.height - h) / 2}, {w, h}};
    UIView::performWithoutAnimation([&] { objc::send(this, "setFrame:"_sel, f); });
    // Asked for explicitly because the frame can come out unchanged: a new separation that keeps
    // the row under 120 points moves the balls but not the box.
    setNeedsLayout();
}

CGRect BouncingBallsLoader::ballFrame(int i, double t) const {
    double rowWidth = kBalls * zoom_ + (kBalls - 1) * separation_;
    double x = (layerPtr()->frame().size.width - rowWidth) / 2 + i * (zoom_ + separation_);
    // Each ball flies a parabola: on the row at the start and end of its period, jumpHeight
    // above it half way; neighbours follow kStagger later.
    double phase = std::fmod((t - start_) - i * kStagger, kPeriod);
    // fmod keeps the sign of its first argument, so just after the start the later balls have a
    // negative phase. Without the added period their rise would be negative and they would sink
    // below the row.
    if (phase < 0) phase += kPeriod;
    double u = phase / kPeriod;
    // The factor 4u(1 - u) is 0 at both ends and 1 at u = 0.5. With a jump height of 40 and u =
    // 0.25 the rise is 30, which puts y at 10, as y grows downwards.
    double rise = jumpHeight_ * 4 * u * (1 - u);
    return {{x, jumpHeight_ - rise}, {zoom_, zoom_}};
}

void BouncingBallsLoader::layoutSubviews() {
    double t = uikit::now();
    UIView::performWithoutAnimation([&] {
        for (int i = 0; i < static_cast<int>(balls_.size()); ++i) {
            balls_[i]->setFrame(ballFrame(i, t));
            balls_[i]->layerPtr()->setCornerRadius(zoom_ / 2);
        }
        if (label_)
            label_->setFrame(CGRectMake(0, jumpHeight_ + zoom_ + kLabelGap, layerPtr()->frame().size.width, kLabelHeight));
    });
}

void BouncingBallsLoader::tick() {
    setNeedsLayout();
    layoutIfNeeded();
}

void BouncingBallsLoader::show() {
    Strong<UIView> host = host_.lock();
    if (!host) return;
    // Raised on each call, even when already showing, so that the completion of an earlier
    // remove() can tell it is out of date.
    ++generation_;
    // The start time is set only when coming from hidden, so a repeated show() does not make the
    // balls jump back to the start of their bounce.
    if (!showing_) {
        showing_ = true;
        start_ = uikit::now();
    }
    placeInHost();
    host->addSubview(this);
    layoutIfNeeded();
    // The timer may still be running from a remove() whose fade has not finished, and is then
    // reused. Its block holds the loader weakly, so the timer does not keep it alive.
    if (!timer_) {
        objc::Weak<BouncingBallsLoader> weak(this);
        timer_ = NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true, [weak](NSTimer*) {
            if (auto self = weak.lock()) self->tick();
        });
    }
    // Set outside the animation block to give the fade its starting point.
    setAlpha(0);
    UIView::animateWithDuration(kFadeSeconds, [this] { setAlpha(1); });
}

void BouncingBallsLoader::remove() {
    if (!showing_) return;
    showing_ = false;
    unsigned long shown = generation_;
    Strong<BouncingBallsLoader> self(this);
    UIView::animateWithDuration(
        kFadeSeconds, [this] { setAlpha(0); },
        [self, shown](bool) {
            if (self->generation_ != shown || self->showing_) return; // shown again meanwhile
            self->stop();
            self->removeFromSuperview();
        });
}

void BouncingBallsLoader::stop() {
    if (timer_) timer_->invalidate();
    // Cleared so that the next show() creates a new timer; an invalidated one cannot be started
    // again.
    timer_ = nullptr;
}
