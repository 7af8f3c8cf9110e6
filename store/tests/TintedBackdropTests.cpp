#include "store/TintedBackdrop.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"

#include <gtest/gtest.h>

using namespace store;
using objc::Strong;

TEST(TintedBackdrop, RecipeBecomesTheViewsSettings) {
    Strong<UIColor> red = UIColor::redColor();
    TintedBackdropRecipe usual = tintedBackdropRecipe("0.4", red);
    TintedBackdropRecipe other = usual;
    other.style = 2010;
    other.blurRadiusSetOnce = false;
    other.blurRadius = 0.5;
    other.blurHardEdges = 0;
    other.blursWithHardEdges = false;
    other.blurQuality = "low";
    for (const TintedBackdropRecipe& r : {usual, other}) {
        Strong<_UIBackdropView> b = makeTintedBackdrop(r);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->style(), r.style);
        EXPECT_EQ(b->inputSettings()->colorTint().get(), red.get());
        EXPECT_FLOAT_EQ(static_cast<float>(b->inputSettings()->colorTintAlpha()), r.tintAlpha);
        EXPECT_EQ(b->blurRadiusSetOnce(), r.blurRadiusSetOnce);
        EXPECT_EQ(b->blurRadius(), r.blurRadius);
        EXPECT_EQ(b->blurHardEdges(), r.blurHardEdges);
        EXPECT_EQ(b->blursWithHardEdges(), r.blursWithHardEdges);
        EXPECT_EQ(b->blurQuality()->str(), r.blurQuality);
        EXPECT_EQ(b->superviewPtr(), nullptr);
    }
    // No tint leaves the style's own wash; the alpha is set all the same.
    TintedBackdropRecipe untinted = usual;
    untinted.tint = nullptr;
    Strong<_UIBackdropView> plain = makeTintedBackdrop(untinted);
    EXPECT_EQ(plain->inputSettings()->colorTint(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(plain->inputSettings()->colorTintAlpha()), 0.4f);
}

TEST(TintedBackdrop, InsertedAtTheBottomAndFillsItsTarget) {
    Strong<UIView> target = UIView::create(CGRectMake(0, 0, 300, 60));
    Strong<UIView> content = UIView::create(CGRectMake(10, 10, 20, 20));
    target->addSubview(content);
    Strong<_UIBackdropView> first = insertTintedBackdrop(TintedBackdropRecipe{}, target.get());
    Strong<_UIBackdropView> second = insertTintedBackdrop(previewBackdropRecipe("0.5"), target.get());
    ASSERT_EQ(target->subviews().size(), 3u);
    EXPECT_EQ(target->subviews()[0].get(), second.get());
    EXPECT_EQ(target->subviews()[1].get(), first.get());
    EXPECT_EQ(target->subviews()[2].get(), content.get());
    target->layoutIfNeeded();
    EXPECT_EQ(first->frame(), target->bounds()) << "no frame of its own: it fills the target";
    // Nowhere to go: made all the same, put nowhere.
    Strong<_UIBackdropView> loose = insertTintedBackdrop(TintedBackdropRecipe{}, nullptr);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->superviewPtr(), nullptr);
    insertBackdropAtBottom(nullptr, target.get());
    EXPECT_EQ(target->subviews().size(), 3u);
}
