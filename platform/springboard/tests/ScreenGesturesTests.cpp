#include "platform/springboard/ScreenGestures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Surface = ScreenGestures::Surface;
using Gesture = ScreenGestures::Gesture;

// Feeds one touch: down at the first point, a move to each further point, up at the
// last one. Returns every gesture reported, in order.
std::vector<Gesture> touch(ScreenGestures& g, Surface s, std::vector<CGPoint> path, long taps = 1) {
    std::vector<Gesture> out;
    auto note = [&](Gesture x) {
        if (x != Gesture::None) out.push_back(x);
    };
    note(g.feed(s, UITouchPhase::Began, path.front(), taps));
    for (size_t i = 1; i < path.size(); ++i) note(g.feed(s, UITouchPhase::Moved, path[i], taps));
    note(g.feed(s, UITouchPhase::Ended, path.back(), taps));
    return out;
}

TEST(ScreenGestures, EachTouchAsksForWhatItsShapeAndPlaceMean) {
    struct Case {
        const char* what;
        Surface surface;
        std::vector<CGPoint> path;
        long taps;
        std::vector<Gesture> expected;
    };
    const std::vector<Gesture> none;
    const Case cases[] = {
        {"pull from the top of the home screen",
         Surface::HomeScreen,
         {{160, 5}, {160, 30}, {162, 60}, {160, 300}},
         1,
         {Gesture::OpenNotificationCenter}},
        {"pull from the top of the lock screen",
         Surface::LockScreen,
         {{100, 29}, {100, 70}},
         1,
         {Gesture::OpenNotificationCenter}},
        {"pull starting below the edge", Surface::HomeScreen, {{160, 31}, {160, 300}}, 1, none},
        {"pull too short", Surface::HomeScreen, {{160, 5}, {160, 44}}, 1, none},
        {"diagonal more across than down", Surface::HomeScreen, {{10, 5}, {200, 100}}, 1, none},
        {"pull up on Notification Centre",
         Surface::NotificationCenter,
         {{160, 500}, {160, 470}, {160, 400}},
         1,
         {Gesture::CloseNotificationCenter}},
        {"pull down on Notification Centre", Surface::NotificationCenter, {{160, 5}, {160, 300}}, 1, none},
        {"slide right on the lock screen", Surface::LockScreen, {{40, 530}, {90, 535}, {140, 540}}, 1, {Gesture::Unlock}},
        {"slide right too short", Surface::LockScreen, {{40, 530}, {139, 530}}, 1, none},
        {"slide left", Surface::LockScreen, {{300, 530}, {100, 530}}, 1, none},
        {"slide steeper than flat", Surface::LockScreen, {{40, 300}, {150, 420}}, 1, none},
        {"slide that comes back", Surface::LockScreen, {{40, 530}, {200, 530}, {60, 530}}, 1, none},
        {"double tap on the lock screen", Surface::LockScreen, {{160, 300}, {163, 304}}, 2, {Gesture::Unlock}},
        {"single tap on the lock screen", Surface::LockScreen, {{160, 300}}, 1, none},
        {"double tap on the home screen", Surface::HomeScreen, {{160, 300}}, 2, none},
        {"tap on a banner", Surface::Banner, {{160, 40}, {164, 44}}, 1, {Gesture::DismissBanner}},
        {"flick a banner up", Surface::Banner, {{160, 60}, {160, 35}}, 1, {Gesture::DismissBanner}},
        {"pull a banner down from the top", Surface::Banner, {{160, 20}, {160, 90}}, 1, {Gesture::OpenNotificationCenter}},
        {"drag a banner sideways", Surface::Banner, {{100, 40}, {200, 40}}, 1, none},
    };
    for (const Case& c : cases) {
        ScreenGestures g;
        EXPECT_EQ(touch(g, c.surface, c.path, c.taps), c.expected) << c.what;
    }
}

TEST(ScreenGestures, ACancelledTouchOrOneNeverBegunAsksForNothing) {
    ScreenGestures g;
    // A pull that goes on after it opened Notification Centre does not open it again,
    // and the next touch starts afresh.
    EXPECT_EQ(touch(g, Surface::HomeScreen, {{160, 5}, {160, 60}, {160, 200}, {160, 400}}),
              std::vector<Gesture>{Gesture::OpenNotificationCenter});
    EXPECT_EQ(touch(g, Surface::NotificationCenter, {{160, 400}, {160, 300}}),
              std::vector<Gesture>{Gesture::CloseNotificationCenter});
    // Cancelled part way: the rest of it is ignored.
    g.feed(Surface::LockScreen, UITouchPhase::Began, {40, 530}, 1);
    EXPECT_EQ(g.feed(Surface::LockScreen, UITouchPhase::Cancelled, {60, 530}, 1), Gesture::None);
    EXPECT_EQ(g.feed(Surface::LockScreen, UITouchPhase::Ended, {200, 530}, 1), Gesture::None);
    // Moves and ends with no touch down.
    ScreenGestures fresh;
    EXPECT_EQ(fresh.feed(Surface::NotificationCenter, UITouchPhase::Moved, {160, 0}, 1), Gesture::None);
    EXPECT_EQ(fresh.feed(Surface::Banner, UITouchPhase::Ended, {160, 40}, 1), Gesture::None);
}

TEST(ScreenGestures, TheLockScreenFollowsASidewaysSlideUntilTheFingerLifts) {
    ScreenGestures g;
    EXPECT_EQ(g.lockScreenSlide(), 0);
    g.feed(Surface::LockScreen, UITouchPhase::Began, {40, 500}, 1);
    EXPECT_EQ(g.lockScreenSlide(), 0);
    g.feed(Surface::LockScreen, UITouchPhase::Moved, {70, 505}, 1);
    EXPECT_EQ(g.lockScreenSlide(), 30);
    g.feed(Surface::LockScreen, UITouchPhase::Moved, {125, 490}, 1);
    EXPECT_EQ(g.lockScreenSlide(), 85);
    g.feed(Surface::LockScreen, UITouchPhase::Moved, {20, 500}, 1); // back left of the start
    EXPECT_EQ(g.lockScreenSlide(), 0);
    g.feed(Surface::LockScreen, UITouchPhase::Moved, {90, 500}, 1);
    EXPECT_EQ(g.feed(Surface::LockScreen, UITouchPhase::Ended, {90, 500}, 1), Gesture::None);
    EXPECT_EQ(g.lockScreenSlide(), 0); // let go short: back to its place
    // Up and down is the list's, not a slide; nor is a touch on another screen.
    g.feed(Surface::LockScreen, UITouchPhase::Began, {160, 400}, 1);
    g.feed(Surface::LockScreen, UITouchPhase::Moved, {180, 300}, 1);
    EXPECT_EQ(g.lockScreenSlide(), 0);
    g.feed(Surface::HomeScreen, UITouchPhase::Began, {40, 500}, 1);
    g.feed(Surface::HomeScreen, UITouchPhase::Moved, {140, 500}, 1);
    EXPECT_EQ(g.lockScreenSlide(), 0);
}

} // namespace
