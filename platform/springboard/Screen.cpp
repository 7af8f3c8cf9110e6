#include "Screen.h"

#include "AppHostView.h"
#include "HomeScreenView.h"
#include "LockScreenView.h"
#include "NotificationCenterView.h"
#include "PassThroughView.h"
#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationListView.h"
#include "SBLockScreenNotificationModel.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/DisplayLink.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

#include <chrono>

Screen::Screen() = default;
Screen::~Screen() = default;

void Screen::build(const std::vector<InstalledApp>& apps, objc::Strong<UIImage> wallpaper) {
    window_ = UIWindow::create();
    window_->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    window_->setBackgroundColor(UIColor::blackColor());
    CGRect screen = CGRectMake(0, 0, kWidth, kHeight);

    home_ = makeView<HomeScreenView>(screen);
    home_->setApps(apps, wallpaper);
    window_->addSubview(home_);

    lock_ = makeView<LockScreenView>(screen);
    lock_->build(wallpaper);
    lock_->setHidden(true);
    window_->addSubview(lock_);

    nc_ = makeView<NotificationCenterView>(screen);
    nc_->build();
    nc_->setHidden(true);
    window_->addSubview(nc_);

    appView_ = makeView<AppHostView>(screen);
    appView_->setClipsToBounds(true);
    appView_->setHidden(true);
    window_->insertSubviewAboveSubview(appView_, home_);

    bannerLayer_ = makeView<PassThroughView>(CGRectMake(0, 0, kWidth, 100));
    window_->addSubview(bannerLayer_);

    window_->setFrameObserver([this](double took) { stats_.noteFrame(took); });
}

void Screen::show(bool windowMode) {
    window_->makeKeyAndVisible();
    window_->renderFrame();
    // A window draws its own frames; offscreen, they are drawn here while anything changes.
    if (!(windowMode && window_->isOnScreen()))
        displayLink_ = std::make_unique<uikit::DisplayLink>(
            [this] {
                drawFrame();
                return true;
            },
            kFrameInterval);
    NSTimer::scheduledTimerWithTimeInterval(10, true, [this](NSTimer*) {
        lock_->updateClock();
        home_->updateClock();
        appView_->updateClock();
    });
}

void Screen::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    if (locked) {
        if (onLock_) onLock_();
        setNotificationCenterOpen(false);
        lock_->updateClock();
        // The phone lays its list out again whenever the lock screen comes up: rows posted
        // under an earlier style take the one saved now.
        lock_->listView()->reloadVisibleRows();
    }
    lock_->setSlideOffset(0, false);
    UIView::performWithoutAnimation([&] { lock_->setHidden(!locked); });
    if (onCoverChanged_) onCoverChanged_();
    uikit::setNeedsDisplay();
}

void Screen::setNotificationCenterOpen(bool open) {
    if (open == ncOpen_) return;
    ncOpen_ = open;
    if (onCoverChanged_) onCoverChanged_();
    CGRect shown = CGRectMake(0, 0, kWidth, kHeight);
    CGRect above = CGRectMake(0, -kHeight, kWidth, kHeight);
    if (open) {
        if (nc_->needsItems()) nc_->setItems(lock_->listView()->model()->items());
        else nc_->prepareToOpen();
        UIView::performWithoutAnimation([&] {
            nc_->setFrame(above);
            nc_->setHidden(false);
        });
        UIView::animateWithDuration(
            0.3, [this, shown] { nc_->setFrame(shown); }, {}, 0, UIViewAnimationCurve::EaseOut);
    } else {
        objc::Weak<NotificationCenterView> weak(nc_.get());
        UIView::animateWithDuration(
            0.25, [this, above] { nc_->setFrame(above); },
            [this, weak](bool) {
                if (!ncOpen_ && weak.get()) weak.get()->setHidden(true);
            },
            0, UIViewAnimationCurve::EaseIn);
    }
}

bool Screen::scrollBy(double dy) {
    if (ncOpen_) nc_->scrollBy(dy);
    else if (locked_) lock_->listView()->scrollBy(dy);
    else return false;
    return true;
}

bool Screen::scrolling() const {
    for (UITableView* t : {lock_->listView()->tableView(), nc_->tableView()})
        if (t && t->isAnimatingScroll()) return true;
    return false;
}

void Screen::setStatusBarCovered(bool covered) {
    home_->setStatusBarHidden(covered);
    appView_->setStatusBarHidden(covered);
}

void Screen::drawAppFrameSoon() {
    double now = NSRunLoop::mainRunLoop()->now();
    if (displayLink_ && now - lastAppRender_ >= kFrameInterval) {
        lastAppRender_ = now;
        displayLink_->drawNow();
    }
}

void Screen::drawFrame() {
    auto t0 = std::chrono::steady_clock::now();
    window_->renderFrame();
    stats_.noteFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

ScreenFigures Screen::figures() const {
    ScreenFigures f;
    f.frames = stats_.frames();
    f.recentRender = stats_.recentRender();
    f.lastRender = stats_.lastRender();
    f.bannerLatency = stats_.bannerLatency();
    UIWindow::DamageCounts damage = UIWindow::damageCounts();
    f.partialFrames = damage.partial;
    f.damageChecked = damage.checked;
    f.damageMismatches = damage.mismatched;
    return f;
}
