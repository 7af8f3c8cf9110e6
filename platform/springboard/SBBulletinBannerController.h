#pragma once
// Shows each new bulletin as a banner at the top of the screen, one at a time.
//
// One banner, in this order:
//   observer:addBulletin:forFeed:            the bulletin arrives (sent to this controller)
//   SBBannerContextView initWithFrame:       the banner view is made, above the screen
//   setBannerContext:withReplaceReason:      it gets its context (reason 0)
//   noteWillAppear                           it is about to be shown
//   layoutSubviews -> _layoutBackdropView    its layout, then the text view's layoutSubviews
//   slide in (0.35 s), stay (kBannerStaySeconds), slide out (0.3 s)
//   noteDidDismissWithReason:                it has left (0 after its time, 1 when dismissed early)
// Every step is sent through the runtime. Bulletins that arrive while a banner is up
// wait their turn; none is shown while the device is locked.
#include "platform/objc/Runtime.h"

#include <deque>
#include <functional>

class NSTimer;
class SBBannerContextView;
class SBBulletinListItem;
class UIView;

inline constexpr double kBannerStaySeconds = 4.0;
inline constexpr double kBannerSlideInSeconds = 0.35;
inline constexpr double kBannerSlideOutSeconds = 0.3;
// Banners waiting beyond this many are dropped from the queue (they stay listed).
inline constexpr size_t kMaxPendingBanners = 16;

class SBBulletinBannerController : public objc::NSObject {
    OBJC_CLASS_DECLARE(SBBulletinBannerController)
public:
    SBBulletinBannerController();
    ~SBBulletinBannerController() override;

    enum DismissReason : long {
        DismissTimeout = 0,
        DismissUser = 1
    };

    // Where banners are shown, how an item is made from a bulletin, and whether banners may show now.
    void setContainer(UIView* container) { container_ = container; }
    void setItemMaker(std::function<objc::Strong<SBBulletinListItem>(objc::Object* bulletin)> f) { makeItem_ = std::move(f); }
    void setCanPresent(std::function<bool()> f) { canPresent_ = std::move(f); }
    // Called when a banner view has been put on screen (for the first-frame measurement).
    void setOnPresent(std::function<void(SBBannerContextView*)> f) { onPresent_ = std::move(f); }
    // Called when a banner has left, with its item and the dismissal reason.
    void setOnDismiss(std::function<void(SBBulletinListItem*, long reason)> f) { onDismiss_ = std::move(f); }

    // With hold, a banner stays until it is dismissed or its bulletin removed, however long
    // that takes (tests that look at a banner on a loaded machine); the ones waiting follow in turn.
    void setHoldsBanners(bool hold) { holds_ = hold; }

    // "observer:addBulletin:forFeed:".
    void observerAddBulletinForFeed(objc::Object* observer, objc::Object* bulletin, objc::Object* feed);

    // The banner on screen leaves now.
    void dismissCurrent(long reason);
    // Forgets waiting banners; the one on screen leaves.
    void clear();
    // The banners of one bulletin (by number) go: waiting ones are dropped, the one on screen leaves.
    void removeBulletin(long number);

    SBBannerContextView* currentBanner() const { return current_.get(); }
    size_t pendingCount() const { return pending_.size(); }
    // True while a banner slides in or out or waits to start.
    bool busy() const;

private:
    void presentNext();
    void finishDismissal(SBBannerContextView* view, long reason);

    UIView* container_ = nullptr;                                             // the window's banner layer
    std::function<objc::Strong<SBBulletinListItem>(objc::Object*)> makeItem_; // bulletin -> item
    std::function<bool()> canPresent_;                                        // false while locked
    std::function<void(SBBannerContextView*)> onPresent_;                     // observer of each presentation
    std::function<void(SBBulletinListItem*, long)> onDismiss_;                // observer of each dismissal
    std::deque<objc::Strong<SBBulletinListItem>> pending_;                    // waiting, oldest first
    objc::Strong<SBBannerContextView> current_;                               // on screen, or null
    objc::Strong<NSTimer> stayTimer_;                                         // ends the stay
    enum class Phase {
        None,
        SlidingIn,
        Shown,
        SlidingOut
    };
    Phase phase_ = Phase::None; // of the banner on screen
    bool holds_ = false;        // banners stay until dismissed
};
