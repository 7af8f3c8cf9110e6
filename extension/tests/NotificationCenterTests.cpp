// Notification Centre: the stock backdrop of vibrant views and the coloured,
// blurred backgrounds of the section headers.
#include "ExtensionFixture.h"

#include "platform/uikit/UIVisualEffectView.h"

namespace {

using namespace testsupport;
using objc::Object;
using objc::Strong;

class NotificationCenterTest : public ExtensionTest {
protected:
    // A header as SpringBoard sets one up: made, told about its clear button,
    // offered a background, laid out.
    Strong<SBNotificationCenterHeaderView> header(bool clearButton, CGRect frame = CGRectMake(0, 0, 320, 32),
                                                  UIImage* icon = nullptr) {
        Strong<SBNotificationCenterHeaderView> h = UIView::create<SBNotificationCenterHeaderView>(frame);
        h->_iconImageView->setImage(icon);
        objc::send(h, "setHasClearButton:"_sel, clearButton);
        objc::send(h, "setBackgroundView:"_sel, offered_.get());
        return h;
    }
    static void layout(SBNotificationCenterHeaderView* h) { objc::send(h, "layoutSubviews"_sel); }
    static bool hasBackground(SBNotificationCenterHeaderView* h) {
        for (const Strong<UIView>& v : h->subviews())
            if (objc::cast<UIVisualEffectView>(v.get())) return true;
        return false;
    }
    Strong<UIView> offered_ = objc::make<UIView>(); // SpringBoard's own background view
};

TEST_F(NotificationCenterTest, BackgroundsAreBuiltExactlyWhenAColorOptionAndTodayOrClearButtonAreOn) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
        bool clearButton;
        bool built;
        bool stockBackdropRemoved;
    };
    const Case cases[] = {
        {"nothing", {}, true, false, false},
        {"only glow", {store::kNotificationGlow}, true, false, false},
        {"only Today view", {store::kNotificationTodayView}, true, false, false},
        {"auto colour, clear button", {store::kNotificationAutoColor}, true, true, true},
        {"auto colour, no clear button", {store::kNotificationAutoColor}, false, false, true},
        {"auto colour and Today, no clear button",
         {store::kNotificationAutoColor, store::kNotificationTodayView},
         false,
         true,
         true},
        {"auto colour and Today, clear button", {store::kNotificationAutoColor, store::kNotificationTodayView}, true, true, true},
        {"unicorn, clear button", {store::kNotificationUnicornEffect}, true, true, true},
        {"unicorn and Today, no clear button",
         {store::kNotificationUnicornEffect, store::kNotificationTodayView},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : c.files) put(f);
        clearSlots();
        stock() = {};
        Strong<SBNotificationCenterHeaderView> h = header(c.clearButton);
        EXPECT_EQ(stock().vibrantInit, 1);
        EXPECT_EQ(stock().setHasClearButton, 1);
        EXPECT_EQ(parlume::state().clearButton, c.clearButton);
        EXPECT_EQ(h->_backdrop->superviewPtr() == nullptr, c.stockBackdropRemoved);
        EXPECT_EQ(hasBackground(h), c.built);
        EXPECT_EQ(static_cast<bool>(parlume::state().headerColorView), c.built);
        // Whatever is not built keeps SpringBoard's own background.
        EXPECT_EQ(stock().setBackgroundView, c.built ? 0 : 1);
        EXPECT_EQ(h->backgroundView.get(), c.built ? nullptr : offered_.get());
        for (const char* f : c.files) drop(f);
    }
}

TEST_F(NotificationCenterTest, TheBackgroundIsAColorViewUnderALightBlurAtTheHeadersBounds) {
    put(store::kNotificationAutoColor);
    put(store::kNotificationGlow);
    Strong<SBNotificationCenterHeaderView> first = header(true, CGRectMake(0, 40, 300, 30), solidImage(0, 128, 255));
    layout(first); // the icon's colour is known from here on
    Strong<SBNotificationCenterHeaderView> h = header(true, CGRectMake(0, 80, 300, 30));
    parlume::ExtensionState& s = parlume::state();
    ASSERT_GE(h->subviews().size(), 2u);
    UIView* colorView = h->subviews()[0].get();
    auto* blurView = objc::cast<UIVisualEffectView>(h->subviews()[1].get());
    EXPECT_EQ(colorView, s.headerColorView.get());
    ASSERT_NE(blurView, nullptr);
    EXPECT_EQ(static_cast<UIView*>(blurView), s.headerBlurView.get());
    EXPECT_EQ(colorView->frame(), CGRectMake(0, 0, 300, 30));
    EXPECT_EQ(blurView->frame(), CGRectMake(0, 0, 300, 30));
    EXPECT_DOUBLE_EQ(colorView->alpha(), 0.4);
    EXPECT_TRUE(sameColor(colorView->backgroundColor(), 0, 128 / 255.0, 1));
    auto effect = objc::cast<UIBlurEffect>(blurView->effect().get());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->style(), UIBlurEffectStyleLight);
    CALayer* layer = colorView->layerPtr();
    EXPECT_TRUE(sameColor(layer->shadowColor(), 0, 128 / 255.0, 1));
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 5));
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 1.0f);
    EXPECT_DOUBLE_EQ(layer->shadowRadius(), 10.0);

    // A header of an app whose icon is missing gets black at its layout.
    Strong<SBNotificationCenterHeaderView> noIcon = header(true);
    layout(noIcon);
    EXPECT_TRUE(sameColor(s.randColorNotificationCenter, 0, 0, 0));
}

TEST_F(NotificationCenterTest, BeforeAnyLayoutTheColorViewHasNoColorAndTheGlowNone) {
    put(store::kNotificationUnicornEffect);
    put(store::kNotificationGlow);
    Strong<SBNotificationCenterHeaderView> h = header(true);
    UIView* colorView = parlume::state().headerColorView.get();
    ASSERT_NE(colorView, nullptr);
    EXPECT_FALSE(colorView->backgroundColor());
    Strong<UIColor> shadow = colorView->layerPtr()->shadowColor();
    EXPECT_TRUE(!shadow || shadow->alpha() == 0);
}

TEST_F(NotificationCenterTest, UnicornPicksANewColorAtEveryLayoutAndTheNextBackgroundUsesIt) {
    put(store::kNotificationUnicornEffect);
    Strong<SBNotificationCenterHeaderView> h = header(true);
    layout(h);
    Strong<UIColor> first = parlume::state().randColorNotificationCenter;
    layout(h);
    Strong<UIColor> second = parlume::state().randColorNotificationCenter;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(stock().headerLayout, 2);
    Strong<SBNotificationCenterHeaderView> next = header(true);
    EXPECT_EQ(parlume::state().headerColorView->backgroundColor().get(), second.get());
    // The colour view made earlier keeps the colour it was made with.
    EXPECT_EQ(h->subviews()[0]->backgroundColor().get(), nullptr);
}

TEST_F(NotificationCenterTest, AfterTwoBackgroundsEitherHeadersLayoutResizesOnlyTheSecondPair) {
    put(store::kNotificationAutoColor);
    Strong<SBNotificationCenterHeaderView> a = header(true, CGRectMake(0, 0, 320, 30));
    UIView* firstColor = a->subviews()[0].get();
    UIView* firstBlur = a->subviews()[1].get();
    Strong<SBNotificationCenterHeaderView> b = header(true, CGRectMake(0, 60, 320, 30));
    UIView* secondColor = b->subviews()[0].get();
    UIView* secondBlur = b->subviews()[1].get();

    a->setFrame(CGRectMake(0, 0, 300, 50));
    layout(a);
    EXPECT_EQ(secondColor->frame(), CGRectMake(0, 0, 300, 50));
    EXPECT_EQ(secondBlur->frame(), CGRectMake(0, 0, 300, 50));
    EXPECT_EQ(firstColor->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(firstBlur->frame(), CGRectMake(0, 0, 320, 30));

    b->setFrame(CGRectMake(0, 60, 280, 44));
    layout(b);
    EXPECT_EQ(secondColor->frame(), CGRectMake(0, 0, 280, 44));
    EXPECT_EQ(firstColor->frame(), CGRectMake(0, 0, 320, 30));
}

} // namespace
