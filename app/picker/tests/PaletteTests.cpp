#include "app/picker/Palette.h"

#include "platform/graphics/UIColor.h"
#include "store/ColorValues.h"

#include <gtest/gtest.h>

#include <set>

using namespace app;

TEST(Palette, EighteenCellsOfAThreeBySixGrid) {
    std::set<std::pair<int, int>> cells;
    for (size_t i = 0; i < kPalette.size(); ++i) {
        cells.insert({kPalette[i].row, kPalette[i].column});
        EXPECT_EQ(kPalette[i].row, static_cast<int>(i / 3)); // made in reading order
        EXPECT_EQ(kPalette[i].column, static_cast<int>(i % 3));
    }
    EXPECT_EQ(cells.size(), 18u);
}

TEST(Palette, EachSwatchIsStoredAsItsSixDigits) {
    for (const Swatch& s : kPalette) {
        auto color = UIColor::colorWithRed(s.red, s.green, s.blue, 1);
        EXPECT_EQ(store::hexTextFromColor(color), s.stored) << s.property;
    }
    // The named colours are the platform's own.
    const std::pair<const char*, objc::Strong<UIColor>> named[] = {
        {"darkGrayButton", UIColor::darkGrayColor()}, {"lightGrayButton", UIColor::lightGrayColor()},
        {"grayButton", UIColor::grayColor()},         {"orangeButton", UIColor::orangeColor()},
        {"purpleButton", UIColor::purpleColor()},     {"brownButton", UIColor::brownColor()}};
    for (const auto& [property, color] : named) {
        const Swatch* s = nullptr;
        for (const Swatch& candidate : kPalette)
            if (std::string_view(candidate.property) == property) s = &candidate;
        ASSERT_TRUE(s) << property;
        EXPECT_EQ(s->red, color->red()) << property;
        EXPECT_EQ(s->green, color->green()) << property;
        EXPECT_EQ(s->blue, color->blue()) << property;
    }
}

TEST(Palette, FramesOnA320PointViewUnderA20PointStatusBar) {
    const double p = 310.0 / 3;
    for (const Swatch& s : kPalette) {
        CGRect f = swatchFrame(s, 320, 20);
        EXPECT_DOUBLE_EQ(f.size.width, p - 10) << s.property; // 93.33
        EXPECT_EQ(f.size.height, 50);
        EXPECT_DOUBLE_EQ(f.origin.x, 10 + s.column * p);
        EXPECT_EQ(f.origin.y, 20 + 60 * s.row);
    }
    EXPECT_NEAR(swatchFrame(kPalette[1], 320, 20).origin.x, 113.33, 0.005);
    EXPECT_NEAR(swatchFrame(kPalette[2], 320, 20).origin.x, 216.67, 0.005);
    EXPECT_EQ(swatchFrame(kPalette[0], 320, 20).origin.y, 20);
    EXPECT_EQ(swatchFrame(kPalette[17], 320, 20).origin.y, 320);
    EXPECT_EQ(hexButtonFrame(320, 20), CGRectMake(10, 380, 300, 50));
    // Cells in a row are 10 points apart and the last ends 10 points short of the edge.
    CGRect a = swatchFrame(kPalette[0], 320, 20), b = swatchFrame(kPalette[1], 320, 20), c = swatchFrame(kPalette[2], 320, 20);
    EXPECT_DOUBLE_EQ(b.minX() - a.maxX(), 10);
    EXPECT_DOUBLE_EQ(c.maxX(), 310);
}
