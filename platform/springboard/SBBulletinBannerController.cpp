#include "SBBulletinBannerController.h"

#include "BBBulletin.h"
#include "SBBannerContextView.h"
#include "SBBulletinListItem.h"

#include "platform/foundation/NSTimer.h"

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(SBBulletinBannerController, objc::NSObject)

namespace {
constexpr double kBannerMargin = 8;
constexpr double kBannerTop = 6;
constexpr double kBannerHeight = 68;

// A container 320 wide gives x 8, y 6, width 320 - 16 = 304 and height 68. Without a container the
// width is taken as 320.
CGRect shownFrame(UIView* container) {
    double w = container ? container->bounds().size.width : 320;
    return CGRectMake(kBannerMargin, kBannerTop, w - 2 * kBannerMargin, kBannerHeight);
}
CGRect hiddenFrame(UIView* container) {
    // Only y differs from shownFrame, -69 against 6, so the slide does not resize the banner.
    CGRect r = shownFrame(container);
    // Just above the screen, so that the first step of the slide already shows it.
    r.origin.y = -kBannerHeight - 1;
    return r;
}
} // namespace

SBBulletinBannerController::SBBulletinBannerController() = default;
SBBulletinBannerController::~SBBulletinBannerController() {
    // A run loop keeps a scheduled timer alive by itself, so dropping the reference would not stop
    // it.
    if (stayTimer_) stayTimer_->invalidate();
}

void SBBulletinBannerController::registerMethods(objc::ClassBuilder<SBBulletinBannerController>& b) {
    b.method<&SBBulletinBannerController::observerAddBulletinForFeed>("observer:addBulletin:forFeed:");
}

// A bulletin that arrives while canPresent_ says no is not kept for later. With no canPresent_
// set, banners may show.
void SBBulletinBannerController::observerAddBulletinForFeed(objc::Object*, objc::Object* bulletin, objc::Object*) {
    if (!bulletin || !makeItem_) return;
    if (canPresent_ && !canPresent_()) return;
    Strong<SBBulletinListItem> item = makeItem_(bulletin);
    if (!item) return;
    // Past the limit the oldest goes: a 17th waiting item pushes out the first.
    pending_.push_back(item);
    while (pending_.size() > kMaxPendingBanners) pending_.pop_front();
    if (!current_) presentNext();
}

// A banner that is simply staying is not busy, even with others waiting behind it.
bool SBBulletinBannerController::busy() const {
    return phase_ == Phase::SlidingIn || phase_ == Phase::SlidingOut || (!current_ && !pending_.empty());
}

void SBBulletinBannerController::presentNext() {
    if (current_ || pending_.empty() || !container_) return;
    if (canPresent_ && !canPresent_()) {
        pending_.clear();
        return;
    }
    Strong<SBBulletinListItem> item = pending_.front();
    pending_.pop_front();

    Strong<SBBannerContextView> view = makeView<SBBannerContextView>(hiddenFrame(container_));
    if (!view) return;
    current_ = view;
    Strong<SBBannerContext> context = SBBannerContext::make(item);
    objc::send(view, "setBannerContext:withReplaceReason:"_sel, static_cast<objc::Object*>(context.get()), 0L);
    objc::send(view, "noteWillAppear"_sel);
    container_->addSubview(view);
    objc::send(view, "layoutIfNeeded"_sel);
    if (onPresent_) onPresent_(view);

    phase_ = Phase::SlidingIn;
    objc::Weak<SBBulletinBannerController> weakSelf(this);
    objc::Weak<SBBannerContextView> weakView(view.get());
    CGRect target = shownFrame(container_);
    UIView::animateWithDuration(
        kBannerSlideInSeconds, [v = view.get(), target] { v->setFrame(target); },
        [weakSelf, weakView](bool) {
            Strong<SBBulletinBannerController> self = weakSelf.lock();
            Strong<SBBannerContextView> v = weakView.lock();
            if (!self || !v || self->current_.get() != v.get() || self->phase_ != Phase::SlidingIn) return;
            self->phase_ = Phase::Shown;
            if (self->holds_) return;
            self->stayTimer_ = NSTimer::scheduledTimerWithTimeInterval(kBannerStaySeconds, false, [weakSelf](NSTimer*) {
                if (Strong<SBBulletinBannerController> s = weakSelf.lock()) s->dismissCurrent(DismissTimeout);
            });
        },
        0, UIViewAnimationCurve::EaseOut);
}

void SBBulletinBannerController::dismissCurrent(long reason) {
    if (!current_ || phase_ == Phase::SlidingOut) return;
    if (stayTimer_) {
        stayTimer_->invalidate();
        stayTimer_ = nullptr;
    }
    Strong<SBBannerContextView> view = current_;
    phase_ = Phase::SlidingOut;
    objc::Weak<SBBulletinBannerController> weakSelf(this);
    CGRect target = hiddenFrame(container_);
    UIView::animateWithDuration(
        kBannerSlideOutSeconds, [v = view.get(), target] { v->setFrame(target); },
        [weakSelf, view, reason](bool) {
            if (Strong<SBBulletinBannerController> self = weakSelf.lock()) self->finishDismissal(view.get(), reason);
        },
        0, UIViewAnimationCurve::EaseIn);
}

void SBBulletinBannerController::finishDismissal(SBBannerContextView* view, long reason) {
    // A banner dismissed twice (timer and command together) leaves once.
    if (current_.get() != view) return;
    // Holds the view through the calls below, since current_ may be the last other reference to
    // it.
    Strong<SBBannerContextView> keep = current_;
    // State is reset before the callbacks run, so a handler sees no current banner. If it starts
    // one itself, presentNext at the end finds current_ set and does nothing.
    current_ = nullptr;
    phase_ = Phase::None;
    view->removeFromSuperview();
    objc::send(view, "noteDidDismissWithReason:"_sel, reason);
    if (onDismiss_ && view->bannerContext()) onDismiss_(view->bannerContext()->item().get(), reason);
    presentNext();
}

void SBBulletinBannerController::clear() {
    // Emptied first, so that finishDismissal finds none of these to present.
    pending_.clear();
    dismissCurrent(DismissUser);
}

void SBBulletinBannerController::removeBulletin(long number) {
    auto shows = [number](SBBulletinListItem* item) { return item && item->bulletin() && item->bulletin()->number() == number; };
    // Waiting items go before the banner on screen is dismissed, so the same bulletin cannot come
    // up next.
    std::erase_if(pending_, [&](const Strong<SBBulletinListItem>& item) { return shows(item.get()); });
    if (current_ && current_->bannerContext() && shows(current_->bannerContext()->item().get())) dismissCurrent(DismissUser);
}
