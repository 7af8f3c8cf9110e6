#include "store/TintedBackdropRecipe.h"

#include "platform/foundation/tests/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace store;

namespace {

class RecipeTest : public DeviceTest {
protected:
    PreferenceStore store_;
};

} // namespace

// Only the tint alpha follows the text; everything else is fixed.
TEST(TintedBackdropRecipe, AlphaTextGivesTheTintAlphaAndNothingElseChanges) {
    struct Case {
        const char* text;
        float alpha;
    };
    const Case cases[] = {
        {"0.6", 0.6f}, {"1.0", 1.0f}, {"1", 1.0f}, {" .25x", 0.25f}, {"", 0.0f}, {"none", 0.0f}, {"2", 2.0f}, {"-0.5", -0.5f},
    };
    for (const Case& c : cases) {
        TintedBackdropRecipe r = tintedBackdropRecipe(c.text);
        EXPECT_EQ(r.tintAlpha, c.alpha) << c.text;
        TintedBackdropRecipe fixed = r;
        fixed.tintAlpha = 1;
        EXPECT_EQ(fixed, TintedBackdropRecipe{}) << c.text;
    }
    const TintedBackdropRecipe usual;
    EXPECT_EQ(usual.style, 2060);
    EXPECT_TRUE(usual.blurRadiusSetOnce);
    EXPECT_EQ(usual.blurRadius, 1.0);
    EXPECT_EQ(usual.blurHardEdges, 2);
    EXPECT_TRUE(usual.blursWithHardEdges);
    EXPECT_EQ(usual.blurQuality, "default");
    EXPECT_TRUE(std::isinf(tintedBackdropRecipe("1e99").tintAlpha));
}

TEST_F(RecipeTest, EachSurfaceTakesItsOwnAlphaFileAndTheDefaultWithoutOne) {
    EXPECT_EQ(tintedBackdropRecipe(store_, Surface::Banner).tintAlpha, 1.0f);
    EXPECT_EQ(tintedBackdropRecipe(store_, Surface::LockScreen).tintAlpha, 1.0f);
    put(kBannerColourAlpha, "0.3");
    put(kLockScreenColourAlpha, "0.8");
    EXPECT_EQ(tintedBackdropRecipe(store_, Surface::Banner).tintAlpha, 0.3f);
    EXPECT_EQ(tintedBackdropRecipe(store_, Surface::LockScreen).tintAlpha, 0.8f);
    put(kBannerColourAlpha, "\xff"); // unreadable as ASCII: the default
    EXPECT_EQ(tintedBackdropRecipe(store_, Surface::Banner).tintAlpha, 1.0f);
}
