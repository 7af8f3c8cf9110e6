// The Notification Centre page as views: its layout, the switches set from the files,
// taps that write and delete the files and drive the header preview, and the failures
// that put the switch and the preview back.
#include "PageViewFixture.h"

#include "app/pages/PageSteps.h"
#include "app/pages/notificationView.h"
#include "store/ColorValues.h"

#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIVisualEffectView.h"

using namespace pagestest;
using objc::Strong;
using objc::operator""_sel;

namespace {

enum Tag : long {
    Glow = 0,
    Unicorn = 1,
    AutoColor = 2,
    Today = 3
};

class NotificationView : public PageViewTest {
protected:
    // The base TearDown moves the clock on by at least a second, so a timer left running at 0.1
    // would tick about ten times on a page being taken down. The checks cover a test that stopped
    // before build() and a page without a timer.
    void TearDown() override {
        // The unicorn timer holds the page; let both go.
        if (page_ && page_->colorChanger()) objc::send(page_, "stopTimer"_sel);
        page_ = nullptr;
        PageViewTest::TearDown();
    }
    // Files that the page should open with have to be put before this call. A second call replaces
    // page_ but doesn't take the old page out of the window, so callers remove the old view first,
    // after sending stopTimer if the timer may be running.
    notificationView* build() {
        page_ = makeView<notificationView>(kPageFrame);
        window_->addSubview(page_.get());
        objc::send(page_, "loadingStage"_sel);
        return page_.get();
    }
    // Calls the page's getter by selector name, which lets a test keep property names in a table
    // of strings and read them in a loop.
    template <class T = UIView>
    Strong<T> property(const char* name) {
        return objc::cast<T>(objc::send<Strong<objc::Object>>(page_, objc::sel(name)));
    }
    UISwitch* toggle(long tag) { return page_->rowSwitch(tag); }
    // A tap, not a set: it reverses the switch and goes through the window's touch handling, so
    // the same call turns a row on and then off.
    void flip(long tag) { tap(toggle(tag)); }
    bool on(long tag) { return toggle(tag)->isOn(); }

    UIView* strip() { return page_->notificationBannerHeaderColorView(); }
    Strong<UIColor> stripColor() { return strip()->backgroundColor(); }
    // Background and shadow always carry the same colour.
    void expectStripColor(const UIColor* color) {
        EXPECT_TRUE(sameColor(stripColor().get(), color));
        EXPECT_TRUE(sameColor(strip()->layerPtr()->shadowColor().get(), color));
    }
    bool glowing() { return strip()->layerPtr()->shadowOpacity() == 1; }
    bool cycling() { return page_->colorChanger() && page_->colorChanger()->isValid(); }
    Strong<UIColor> dark() { return UIColor::colorWithRed(0, 0, 0, 0.2); }
    Strong<UIColor> iconColor() { return store::dominantColor(UIImage::imageNamed("AppIcon60x60").get()); }

    Strong<notificationView> page_;
};

} // namespace

TEST_F(NotificationView, BuildsThePreviewOverTheScrollingRows) {
    build();
    // The preview's back layer on top; the rows' scroll view beneath it.
    ASSERT_EQ(page_->subviews().size(), 2u);
    Strong<UIScrollView> scroll = property<UIScrollView>("contentScrollView");
    Strong<UIView> back = property("previewNotificationBannerBackLayer");
    EXPECT_EQ(page_->subviews()[0].get(), scroll.get());
    EXPECT_EQ(page_->subviews()[1].get(), back.get());
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 320, 498));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 518));
    EXPECT_TRUE(scroll->alwaysBounceVertical());
    EXPECT_FALSE(scroll->alwaysBounceHorizontal());

    // Dark blur, colour strip, light blur over it with icon and label.
    EXPECT_EQ(back->frame(), CGRectMake(0, 0, 320, 60));
    ASSERT_EQ(back->subviews().size(), 3u);
    auto dark = objc::cast<UIVisualEffectView>(back->subviews()[0].get());
    auto light = objc::cast<UIVisualEffectView>(back->subviews()[2].get());
    ASSERT_TRUE(dark && light);
    EXPECT_EQ(dark, property<UIVisualEffectView>("previewNotificationBanner").get());
    EXPECT_EQ(objc::cast<UIBlurEffect>(dark->effect().get())->style(), UIBlurEffectStyleDark);
    EXPECT_EQ(objc::cast<UIBlurEffect>(light->effect().get())->style(), UIBlurEffectStyleLight);
    EXPECT_EQ(back->subviews()[1].get(), strip());
    EXPECT_EQ(strip()->frame(), CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(light->frame(), CGRectMake(0, 0, 320, 20));
    EXPECT_DOUBLE_EQ(strip()->alpha(), 0.4);
    Strong<UIImageView> icon = property<UIImageView>("notificationPreviewIcon");
    Strong<UILabel> label = property<UILabel>("notificationPreviewLabel");
    EXPECT_TRUE(icon->isDescendantOfView(light));
    EXPECT_TRUE(icon->image());
    EXPECT_EQ(icon->frame(), CGRectMake(15, 2.5, 15, 15));
    EXPECT_EQ(icon->layerPtr()->cornerRadius(), 6);
    EXPECT_TRUE(label->isDescendantOfView(light));
    EXPECT_EQ(label->frame(), CGRectMake(40, 2.5, 100, 15));
    EXPECT_EQ(label->text()->str(), "Test Banner");

    // Four rows, switch before label, each at its y.
    const struct {
        long tag;
        const char* view;
        const char* sw;
        const char* label;
        const char* caption;
        double y;
    } rows[] = {
        {Glow, "glowSwitchView", "glowSwitch", "glowSwitchLabel", "Glow", 70},
        {Unicorn, "unicornEffectView", "unicornEffectSwitch", "unicornEffectLabel", "Unicorn Effect", 130},
        {AutoColor, "autoColorView", "autoColorSwitch", "autoColorLabel", "Auto Color", 190},
        {Today, "closeButtonView", "closeButtonSwitch", "closeButtonLabel", "Effect Today Section", 250},
    };
    ASSERT_EQ(scroll->subviews().size(), 4u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.caption);
        Strong<UIView> row = property(r.view);
        Strong<UISwitch> sw = property<UISwitch>(r.sw);
        Strong<UILabel> caption = property<UILabel>(r.label);
        EXPECT_EQ(scroll->subviews()[static_cast<size_t>(r.tag)].get(), row.get());
        EXPECT_EQ(row->frame(), CGRectMake(0, r.y, 320, 50));
        EXPECT_TRUE(sameColor(row->backgroundColor().get(), this->dark().get()));
        ASSERT_EQ(row->subviews().size(), 2u);
        EXPECT_EQ(row->subviews()[0].get(), sw.get());
        EXPECT_EQ(row->subviews()[1].get(), caption.get());
        EXPECT_EQ(sw.get(), toggle(r.tag));
        EXPECT_EQ(sw->tag(), r.tag);
        EXPECT_EQ(sw->frame(), CGRectMake(255, 10, 51, 31));
        EXPECT_TRUE(sw->hasActionsForControlEvents(UIControlEventValueChanged));
        EXPECT_EQ(caption->text()->str(), r.caption);
        EXPECT_EQ(caption->frame(), CGRectMake(0, 0, 255, 50));
        EXPECT_EQ(caption->textAlignment(), NSTextAlignmentCenter);
        EXPECT_EQ(caption->font()->pointSize(), 16);
    }
}

TEST_F(NotificationView, OpensWithEachSwitchMirroringItsFile) {
    // No files: all off, the strip without colour or shadow.
    build();
    for (long tag : {Glow, Unicorn, AutoColor, Today}) EXPECT_FALSE(on(tag)) << tag;
    EXPECT_FALSE(stripColor());
    EXPECT_EQ(strip()->layerPtr()->shadowOpacity(), 0);
    EXPECT_FALSE(page_->colorChanger());
    page_->removeFromSuperview();

    // All four: addGlow, startTimer, setDominantColor, in row order; the icon's colour
    // holds until the first tick.
    for (const char* f : {store::kNotificationGlow, store::kNotificationUnicornEffect, store::kNotificationAutoColor,
                          store::kNotificationTodayView})
        put(f, "x");
    build();
    for (long tag : {Glow, Unicorn, AutoColor, Today}) EXPECT_TRUE(on(tag)) << tag;
    EXPECT_TRUE(glowing());
    EXPECT_EQ(strip()->layerPtr()->shadowOffset(), CGSizeMake(0, 5));
    EXPECT_EQ(strip()->layerPtr()->shadowRadius(), 10);
    EXPECT_TRUE(cycling());
    expectStripColor(iconColor().get());
    loop_->advance(0.1);
    EXPECT_FALSE(sameColor(stripColor().get(), iconColor().get()));
    objc::send(page_, "stopTimer"_sel);
    page_->removeFromSuperview();

    // Only the Today file: its switch on, the preview untouched.
    for (const char* f : {store::kNotificationGlow, store::kNotificationUnicornEffect, store::kNotificationAutoColor})
        fs::remove(host(f));
    build();
    EXPECT_TRUE(on(Today));
    EXPECT_FALSE(on(Glow));
    EXPECT_FALSE(stripColor());
    EXPECT_FALSE(page_->colorChanger());
}

TEST_F(NotificationView, GlowWritesItsFileAndLightsTheStrip) {
    build();
    flip(Glow);
    EXPECT_TRUE(on(Glow));
    EXPECT_EQ(contents(store::kNotificationGlow), "Glow");
    ASSERT_TRUE(stripColor());
    EXPECT_EQ(stripColor()->alpha(), 1);
    expectStripColor(stripColor().get());
    EXPECT_TRUE(glowing());
    EXPECT_FALSE(cycling());
    EXPECT_EQ(alertShown(), "");

    flip(Glow);
    EXPECT_FALSE(on(Glow));
    EXPECT_FALSE(present(store::kNotificationGlow));
    EXPECT_EQ(strip()->layerPtr()->shadowOpacity(), 0);
    expectStripColor(dark().get()); // unicorn off: stopTimer darkens the strip
}

TEST_F(NotificationView, UnicornCyclesEveryTenthOfASecondAndOutlivesTheGlow) {
    build();
    flip(Glow);
    flip(Unicorn);
    EXPECT_EQ(contents(store::kNotificationUnicornEffect), "Unicorn Effect");
    ASSERT_TRUE(cycling());
    EXPECT_DOUBLE_EQ(page_->colorChanger()->timeInterval(), 0.1);
    Strong<UIColor> before = stripColor();
    loop_->advance(0.05);
    EXPECT_EQ(stripColor().get(), before.get()); // not yet
    loop_->advance(0.05);
    EXPECT_NE(stripColor().get(), before.get());
    expectStripColor(stripColor().get()); // the shadow recoloured with it
    EXPECT_TRUE(glowing());

    // Glow off with the unicorn file there: only the shadow goes.
    flip(Glow);
    EXPECT_EQ(strip()->layerPtr()->shadowOpacity(), 0);
    ASSERT_TRUE(cycling());
    before = stripColor();
    loop_->advance(0.1);
    EXPECT_NE(stripColor().get(), before.get());

    flip(Unicorn);
    EXPECT_FALSE(present(store::kNotificationUnicornEffect));
    EXPECT_FALSE(page_->colorChanger());
    expectStripColor(dark().get());
    loop_->advance(0.5);
    expectStripColor(dark().get()); // no tick any more
}

TEST_F(NotificationView, AutoColorOffConsultsTheOtherFiles) {
    const struct {
        const char* name;
        bool unicorn, glow;
        const char* look; // right after auto colour goes off
        bool shadow;      // the glow's shadow still on
        bool cyclingAfter;
    } cases[] = {
        {"unicorn and glow on: dark until the next tick", true, true, "dark", true, true},
        {"unicorn on, glow off: the colour stays until the next tick", true, false, "icon", false, true},
        {"unicorn off, glow on: dark, the shadow stays in the dark colour", false, true, "dark", true, false},
        {"nothing else on: dark", false, false, "dark", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {store::kNotificationGlow, store::kNotificationUnicornEffect, store::kNotificationAutoColor})
            fs::remove(host(f));
        if (page_) {
            objc::send(page_, "stopTimer"_sel);
            page_->removeFromSuperview();
        }
        build();
        if (c.glow) flip(Glow);
        if (c.unicorn) flip(Unicorn);
        flip(AutoColor);
        EXPECT_EQ(contents(store::kNotificationAutoColor), "Auto Colour");
        expectStripColor(iconColor().get());

        flip(AutoColor);
        EXPECT_FALSE(present(store::kNotificationAutoColor));
        expectStripColor(std::string(c.look) == "dark" ? dark().get() : iconColor().get());
        EXPECT_EQ(glowing(), c.shadow);
        EXPECT_EQ(cycling(), c.cyclingAfter);
        Strong<UIColor> now = stripColor();
        loop_->advance(0.1);
        EXPECT_EQ(stripColor().get() != now.get(), c.cyclingAfter);
    }
}

TEST_F(NotificationView, TodaySectionWritesItsFileAndLeavesThePreviewAlone) {
    build();
    flip(Today);
    EXPECT_TRUE(on(Today));
    EXPECT_EQ(contents(store::kNotificationTodayView), "Today View");
    EXPECT_FALSE(stripColor());
    EXPECT_EQ(strip()->layerPtr()->shadowOpacity(), 0);
    EXPECT_FALSE(page_->colorChanger());
    flip(Today);
    EXPECT_FALSE(present(store::kNotificationTodayView));
    EXPECT_FALSE(stripColor());
}

TEST_F(NotificationView, AFailedWritePutsTheSwitchAndThePreviewBack) {
    build();
    removeFolder();
    // The unicorn effect: the timer it had just started is stopped again.
    flip(Unicorn);
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_FALSE(on(Unicorn));
    EXPECT_FALSE(page_->colorChanger());
    expectStripColor(dark().get());
    closeAlert();
    EXPECT_FALSE(present(store::kNotificationUnicornEffect));

    // Glow, with a file where the folder should be: the shadow goes again.
    replaceFolderWithFile();
    flip(Glow);
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_FALSE(on(Glow));
    EXPECT_EQ(strip()->layerPtr()->shadowOpacity(), 0);
    closeAlert();

    // Today: the switch back off, the preview as it was.
    Strong<UIColor> before = stripColor();
    flip(Today);
    EXPECT_EQ(alertShown(), "Could not save|\u2639|OK");
    EXPECT_FALSE(on(Today));
    EXPECT_EQ(stripColor().get(), before.get());
    closeAlert();
}

TEST_F(NotificationView, AFileDeletedBehindThePageIsAFailedDelete) {
    put(store::kNotificationGlow, "Glow");
    put(store::kNotificationTodayView, "Today View");
    build();
    ASSERT_TRUE(glowing());
    fs::remove(host(store::kNotificationGlow));
    flip(Glow);
    EXPECT_EQ(alertShown(), "Could not delete|\u2639|OK");
    EXPECT_TRUE(on(Glow));
    EXPECT_TRUE(glowing()); // addGlow ran again
    closeAlert();

    // Today: back on, and still no effect on the preview.
    fs::remove(host(store::kNotificationTodayView));
    Strong<UIColor> before = stripColor();
    flip(Today);
    EXPECT_EQ(alertShown(), "Could not delete|\u2639|OK");
    EXPECT_TRUE(on(Today));
    EXPECT_EQ(stripColor().get(), before.get());
    EXPECT_TRUE(glowing());
    closeAlert();

    // The switch matches the store again: turning glow off now works.
    put(store::kNotificationGlow, "Glow");
    flip(Glow);
    EXPECT_EQ(alertShown(), "");
    EXPECT_FALSE(present(store::kNotificationGlow));
}

TEST_F(NotificationView, StepsRunInOrderAndThoseOfOtherPagesAreSkipped) {
    build();
    // resetBlur is a banner page's method: this page has none, and goes on to the rest.
    app::PageSteps::run(
        {app::PageStep::ResetBlur, app::PageStep::AddGlow, app::PageStep::SwitchOn, app::PageStep::AlertErrorDeleting},
        page_.get(), toggle(Glow), nullptr);
    EXPECT_TRUE(glowing());
    EXPECT_TRUE(on(Glow));
    EXPECT_FALSE(present(store::kNotificationGlow)); // a step never touches the files
    EXPECT_EQ(alertShown(), "Could not delete|\u2639|OK");
    closeAlert();
}
