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

// Only the tint alpha follows the text and the tint is the one given; the rest is fixed.
TEST(TintedBackdropRecipe, AlphaTextGivesTheTintAlphaAndNothingElseChanges) {
    struct Case {
        const char* text;
        float alpha;
    };
    const Case cases[] = {
        {"0.6", 0.6f}, {"1.0", 1.0f}, {"1", 1.0f}, {" .25x", 0.25f}, {"", 0.0f}, {"none", 0.0f}, {"2", 2.0f}, {"-0.5", -0.5f},
    };
    objc::Strong<UIColor> red = UIColor::redColor();
    for (const Case& c : cases) {
        TintedBackdropRecipe r = tintedBackdropRecipe(c.text, red);
        EXPECT_EQ(r.tintAlpha, c.alpha) << c.text;
        EXPECT_EQ(r.tint.get(), red.get());
        TintedBackdropRecipe fixed = r;
        fixed.tintAlpha = 1;
        fixed.tint = nullptr;
        EXPECT_EQ(fixed, TintedBackdropRecipe{}) << c.text;
    }
    const TintedBackdropRecipe usual;
    EXPECT_EQ(usual.style, 2060);
    EXPECT_EQ(usual.tint, nullptr);
    EXPECT_TRUE(usual.blurRadiusSetOnce);
    EXPECT_EQ(usual.blurRadius, 1.0);
    EXPECT_EQ(usual.blurHardEdges, 2);
    EXPECT_TRUE(usual.blursWithHardEdges);
    EXPECT_EQ(usual.blurQuality, "default");
    EXPECT_TRUE(std::isinf(tintedBackdropRecipe("1e99", nullptr).tintAlpha));
    EXPECT_EQ(tintedBackdropRecipe("0.5", nullptr).tint, nullptr);
}

// The preview's recipe is the banner's with a clear tint, at the surface's own alpha.
TEST_F(RecipeTest, PreviewIsClearAtItsSurfacesAlphaAndTheDefaultWithoutAFile) {
    struct Case {
        Surface surface;
        const char* banner;
        const char* lock;
        float alpha;
    };
    const Case cases[] = {
        {Surface::Banner, nullptr, nullptr, 1.0f}, {Surface::LockScreen, nullptr, nullptr, 1.0f},
        {Surface::Banner, "0.3", "0.8", 0.3f},     {Surface::LockScreen, "0.3", "0.8", 0.8f},
        {Surface::Banner, "\xff", "0.8", 1.0f}, // unreadable as ASCII: the default
    };
    for (const Case& c : cases) {
        std::filesystem::remove(host(kBannerColourAlpha));
        std::filesystem::remove(host(kLockScreenColourAlpha));
        if (c.banner) put(kBannerColourAlpha, c.banner);
        if (c.lock) put(kLockScreenColourAlpha, c.lock);
        TintedBackdropRecipe r = previewBackdropRecipe(store_, c.surface);
        EXPECT_EQ(r.tintAlpha, c.alpha) << (c.banner ? c.banner : "-");
        ASSERT_TRUE(r.tint);
        EXPECT_EQ(r.tint->alpha(), 0) << "clear";
        TintedBackdropRecipe expected;
        expected.tint = r.tint;
        expected.tintAlpha = c.alpha;
        EXPECT_EQ(r, expected) << "otherwise the banner's recipe";
    }
}
