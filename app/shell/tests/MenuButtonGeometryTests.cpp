#include "app/shell/MenuButtonGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

TEST(MenuButtonGeometry, BarFramesAreCenterdAndTruncated) {
    MenuButtonSettings defaults;
    auto bars = menuBarFrames(defaults, CGSizeMake(64, 44));
    EXPECT_EQ(bars[0], (BarFrame{CGRectMake(19, 14, 26, 2), 1}));
    EXPECT_EQ(bars[1], (BarFrame{CGRectMake(19, 21, 26, 2), 1}));
    EXPECT_EQ(bars[2], (BarFrame{CGRectMake(19, 28, 26, 2), 1}));

    MenuButtonSettings thick;
    thick.barHeight = 3; // (44 − 9 − 10) / 2 = 12.5 → 12; radius 3 / 2 → 1
    bars = menuBarFrames(thick, CGSizeMake(64, 44));
    EXPECT_EQ(bars[0], (BarFrame{CGRectMake(19, 12, 26, 3), 1}));
    EXPECT_EQ(bars[1].frame.origin.y, 20);
    EXPECT_EQ(bars[2].frame.origin.y, 28);

    MenuButtonSettings odd;
    odd.barWidth = 25; // (63 − 25) / 2 = 19; (45 − 6 − 10) / 2 = 14.5 → 14
    bars = menuBarFrames(odd, CGSizeMake(63, 45));
    EXPECT_EQ(bars[0].frame, CGRectMake(19, 14, 25, 2));
    EXPECT_EQ(menuBarAlpha(true), 1.0);
    EXPECT_EQ(menuBarAlpha(false), 0.6);
}

TEST(MenuButtonGeometry, SelectingAnimatesIntoACross) {
    auto bars = menuBarAnimations(MenuButtonSettings{}, true, 1.0);
    const std::vector<double> times{0.0, 0.45, 0.75, 1.0};
    ASSERT_EQ(bars[0].animations.size(), 2u);
    EXPECT_EQ(
        bars[0].animations[0],
        (KeyframeAnimation{"transform.rotation.z", "rotation", {0, kDeg145, kDeg130, kDeg135}, times, 0.5, kMenuBarTiming}));
    EXPECT_EQ(bars[0].animations[1],
              (KeyframeAnimation{"transform.translation.y", "translation", {0, 7, 7, 7}, times, 0.5, kMenuBarTiming}));
    EXPECT_EQ(bars[1].animations[0], (KeyframeAnimation{"opacity", "opacity", {1.0, 0.0}, {0.0, 1.0}, 0.25, kDefaultTiming}));
    EXPECT_EQ(bars[2].animations[0].values, (std::vector<double>{0, -kDeg145, -kDeg130, -kDeg135}));
    EXPECT_EQ(bars[2].animations[1].values, (std::vector<double>{0, -7, -7, -7}));
    EXPECT_EQ(bars[1].model.opacity, 0.0);
    EXPECT_FLOAT_EQ(kDeg135, 135 * M_PI / 180);
    EXPECT_EQ(kMenuBarTiming.c2x, 0.645f);

    // The outer bars end crossed on the middle line: their centres (13, 1) in a
    // 26 × 2 bar turn about the middle and move by ±d onto bar2's centre line.
    CGAffineTransform top = bars[0].model.transform(), bottom = bars[2].model.transform();
    EXPECT_NEAR(top.ty, 7, 1e-12);
    EXPECT_NEAR(bottom.ty, -7, 1e-12);
    EXPECT_NEAR(std::atan2(top.b, top.a), kDeg135, 1e-12);
    EXPECT_NEAR(std::atan2(bottom.b, bottom.a), -kDeg135, 1e-12);
}

TEST(MenuButtonGeometry, DeselectingSwingsBackToThreeBars) {
    MenuButtonSettings s;
    s.barSpacing = 6; // d = 8
    s.animationDuration = 0.8;
    auto bars = menuBarAnimations(s, false, 0.0);
    EXPECT_EQ(bars[0].animations[0].values, (std::vector<double>{kDeg135, -kDeg10, kDeg5, 0}));
    EXPECT_EQ(bars[0].animations[1].values, (std::vector<double>{8, 0, 0, 0}));
    EXPECT_EQ(bars[0].animations[0].duration, 0.8);
    EXPECT_EQ(bars[1].animations[0],
              (KeyframeAnimation{"opacity", "opacity", {0, 0, 0, 1.0}, {0.0, 0.45, 0.75, 1.0}, 0.8, kDefaultTiming}));
    EXPECT_EQ(bars[2].animations[0].values, (std::vector<double>{-kDeg135, kDeg10, -kDeg5, 0}));
    EXPECT_EQ(bars[2].animations[1].values, (std::vector<double>{-8, 0, 0, 0}));
    for (int i : {0, 2}) EXPECT_EQ(bars[i].model.transform(), CGAffineTransformIdentity);
    EXPECT_EQ(bars[1].model.opacity, 1.0);
}
