// Banners: the background style each set of files gives, the unicorn timer, and
// the recoloured texts.
#include "ExtensionFixture.h"

#include "platform/foundation/NSAttributedString.h"
#include "store/PreferenceStore.h"

#include <cstdio>

namespace {

using namespace testsupport;
using objc::Object;
using objc::Strong;

// Drives banners by message sends rather than direct C++ calls, so that the installed hooks
// answer. A test shows a banner with showBanner and, where the timer matters, ends it with
// dismiss.
class BannerTest : public ExtensionTest {
protected:
    // A banner as SpringBoard shows one: context first, then about to appear.
    Strong<SBBannerContextView> showBanner(UIImage* icon = nullptr) {
        Strong<SBBannerContextView> banner = UIView::create<SBBannerContextView>(CGRectMake(0, 0, 320, 64));
        Strong<SBUIBannerContext> context = objc::make<SBUIBannerContext>();
        // The item and its icon are in place before the first message is sent, since auto colour
        // is worked out from the icon.
        context->item_ = objc::make<SBBulletinListItem>();
        context->item_->icon = icon;
        objc::send(banner, "setBannerContext:withReplaceReason:"_sel, context.get(), 1L);
        objc::send(banner, "_layoutBackdropView"_sel);
        objc::send(banner, "noteWillAppear"_sel);
        return banner;
    }
    static void dismiss(SBBannerContextView* banner) { objc::send(banner, "noteDidDismissWithReason:"_sel, 2L); }
    static NSRunLoop* loop() { return NSRunLoop::mainRunLoop(); }
};

TEST_F(BannerTest, EachSetOfFilesGivesItsBackground) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        size_t backdrops; // inserted into the banner
        bool stockBackdropLaidOut;
        bool tinted;
        double r, g, b, alpha; // the tint when tinted
        bool timer;
    };
    const Case cases[] = {
        {"none", {}, 0, true, false, 0, 0, 0, 0, false},
        {"colour fff000, no alpha file", {{store::kBannerColour, "fff000"}}, 1, false, true, 1, 240 / 255.0, 0, 1, false},
        {"colour with alpha",
         {{store::kBannerColour, "ff0000"}, {store::kBannerColourAlpha, "0.6"}},
         1,
         false,
         true,
         1,
         0,
         0,
         0.6,
         false},
        {"colour that does not parse", {{store::kBannerColour, "fff000\n"}}, 1, false, false, 0, 0, 0, 1, false},
        {"alpha of letters",
         {{store::kBannerColour, "0000ff"}, {store::kBannerColourAlpha, "abc"}},
         1,
         false,
         true,
         0,
         0,
         1,
         0,
         false},
        {"auto colour (icon blue)", {{store::kBannerAutoColor, "Auto Color"}}, 1, false, true, 0, 0, 1, 1, false},
        {"auto colour loses to colour",
         {{store::kBannerAutoColor, ""}, {store::kBannerColour, "00ff00"}},
         1,
         false,
         true,
         0,
         1,
         0,
         1,
         false},
        {"unicorn beats picture",
         {{store::kUnicornEffect, "Unicorn"}, {store::kBannerImage, "picture"}},
         1,
         false,
         false,
         0,
         0,
         0,
         1,
         true},
    };
    Strong<UIImage> blueIcon = solidImage(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, content] : c.files) put(path, content);
        stock() = {};
        Strong<SBBannerContextView> banner = showBanner(blueIcon);
        EXPECT_EQ(stock().noteWillAppear, 1);
        EXPECT_EQ(stock().setBannerContext, 1);
        EXPECT_EQ(stock().lastReplaceReason, 1);
        EXPECT_EQ(stock().layoutBackdropView, c.stockBackdropLaidOut ? 1 : 0);
        std::vector<_UIBackdropView*> added = backdropsIn(banner);
        ASSERT_EQ(added.size(), c.backdrops);
        if (!added.empty()) {
            _UIBackdropView* b = added[0];
            EXPECT_EQ(banner->subviews().front().get(), b); // at the bottom
            EXPECT_EQ(b->style(), 2060);
            if (c.tinted) EXPECT_TRUE(sameColor(tintOf(b), c.r, c.g, c.b));
            else EXPECT_EQ(tintOf(b), nullptr);
            EXPECT_NEAR(tintAlphaOf(b), c.alpha, 1e-6);
            EXPECT_TRUE(b->blurRadiusSetOnce());
            EXPECT_EQ(b->blurRadius(), 1.0);
            EXPECT_EQ(b->blurHardEdges(), 2);
            EXPECT_TRUE(b->blursWithHardEdges());
            EXPECT_EQ(b->blurQuality()->str(), "default");
        }
        EXPECT_EQ(static_cast<bool>(parlume::state().colorChanger), c.timer);
        dismiss(banner);
        EXPECT_EQ(stock().noteDidDismiss, 1);
        EXPECT_EQ(stock().lastDismissReason, 2);
        for (const auto& [path, content] : c.files) drop(path);
        clearSlots();
    }
}

// Nothing of the files is kept between banners: a colour or alpha the app has just
// saved (an atomic replacement, as the app writes) shows at the very next banner,
// and a file just removed gives the stock banner again, 100 times in a row.
TEST_F(BannerTest, AChangedFileShowsAtTheVeryNextBanner) {
    store::PreferenceStore app;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const int red = (i * 37) % 256, green = (i * 91) % 256, blue = 255 - red;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", red, green, blue);
        const double alpha = (i % 10) / 10.0;
        ASSERT_TRUE(app.writeText(store::kBannerColour, hex));
        ASSERT_TRUE(app.writeText(store::kBannerColourAlpha, std::to_string(alpha)));
        if (i % 7 == 6) { ASSERT_TRUE(app.remove(store::kBannerColour)); }
        Strong<SBBannerContextView> banner = showBanner();
        std::vector<_UIBackdropView*> added = backdropsIn(banner);
        if (i % 7 == 6) {
            EXPECT_TRUE(added.empty()) << "the colour file was removed just before";
        } else {
            ASSERT_EQ(added.size(), 1u);
            EXPECT_TRUE(sameColor(tintOf(added[0]), red / 255.0, green / 255.0, blue / 255.0)) << hex;
            EXPECT_NEAR(tintAlphaOf(added[0]), alpha, 1e-6);
        }
        dismiss(banner);
        clearSlots();
    }
}

TEST_F(BannerTest, PictureGivesItsDominantColorAndABrokenPictureGivesBlack) {
    putPicture(store::kBannerImage, 200, 0, 100);
    Strong<SBBannerContextView> banner = showBanner();
    ASSERT_EQ(backdropsIn(banner).size(), 1u);
    EXPECT_TRUE(sameColor(tintOf(backdropsIn(banner)[0]), 200 / 255.0, 0, 100 / 255.0));

    put(store::kBannerImage, "not a picture");
    Strong<SBBannerContextView> second = showBanner();
    ASSERT_EQ(backdropsIn(second).size(), 1u);
    EXPECT_TRUE(sameColor(tintOf(backdropsIn(second)[0]), 0, 0, 0));

    // Auto colour with a notification that has no icon: black as well.
    drop(store::kBannerImage);
    put(store::kBannerAutoColor);
    Strong<SBBannerContextView> third = showBanner(nullptr);
    ASSERT_EQ(backdropsIn(third).size(), 1u);
    EXPECT_TRUE(sameColor(tintOf(backdropsIn(third)[0]), 0, 0, 0));
}

TEST_F(BannerTest, SettingsAreReadAfreshForEveryBanner) {
    put(store::kBannerColour, "ff0000");
    Strong<SBBannerContextView> first = showBanner();
    EXPECT_EQ(backdropsIn(first).size(), 1u);
    drop(store::kBannerColour);
    Strong<SBBannerContextView> second = showBanner();
    EXPECT_TRUE(backdropsIn(second).empty());
    EXPECT_EQ(stock().layoutBackdropView, 1); // only the second banner lays out the stock backdrop
}

TEST_F(BannerTest, UnicornBackdropTakesANewColorEveryTenthOfASecondUntilDismissal) {
    put(store::kUnicornEffect, "Unicorn");
    Strong<SBBannerContextView> banner = showBanner();
    ASSERT_EQ(backdropsIn(banner).size(), 1u);
    _UIBackdropView* blur = backdropsIn(banner)[0];
    EXPECT_EQ(parlume::state().unicornBlur.get(), blur);
    EXPECT_EQ(tintOf(blur), nullptr);
    loop()->advance(0.09);
    EXPECT_EQ(tintOf(blur), nullptr); // no colour before the first tick
    loop()->advance(0.01);
    ASSERT_NE(tintOf(blur), nullptr);

    // Count the changes over one second of ticks: ten, each a colour below full intensity.
    int changes = 0;
    Strong<UIColor> last = tintOf(blur);
    for (int step = 0; step < 100; ++step) {
        loop()->advance(0.01);
        UIColor* now = tintOf(blur);
        if (now != last.get()) {
            ++changes;
            EXPECT_LT(now->red(), 1.0);
            EXPECT_LT(now->green(), 1.0);
            EXPECT_LT(now->blue(), 1.0);
            last = now;
        }
    }
    EXPECT_EQ(changes, 10);

    // Dismissed after the file was deleted: the timer stops all the same.
    drop(store::kUnicornEffect);
    size_t timersBefore = loop()->timerCount();
    dismiss(banner);
    EXPECT_FALSE(parlume::state().colorChanger);
    EXPECT_EQ(loop()->timerCount(), timersBefore - 1);
    Strong<UIColor> atDismissal = tintOf(blur);
    loop()->advance(1.0);
    EXPECT_EQ(tintOf(blur), atDismissal.get());
    EXPECT_EQ(parlume::state().unicornBlur.get(), blur); // kept until the next unicorn banner
}

TEST_F(BannerTest, ASecondUnicornBannerStopsTheFirstTimer) {
    put(store::kUnicornEffect, "Unicorn");
    // The baseline before either banner. One more than this after the second banner means its
    // timer replaced the first instead of joining it.
    size_t timers = loop()->timerCount();
    Strong<SBBannerContextView> first = showBanner();
    // Keeps the first timer alive after the shared state lets go of it, so that it can still be
    // asked whether it is valid.
    Strong<NSTimer> firstTimer = parlume::state().colorChanger;
    Strong<SBBannerContextView> second = showBanner();
    EXPECT_FALSE(firstTimer->isValid());
    EXPECT_EQ(loop()->timerCount(), timers + 1);
    _UIBackdropView* secondBlur = backdropsIn(second)[0];
    EXPECT_EQ(parlume::state().unicornBlur.get(), secondBlur);

    // The first banner leaving does not stop the second banner's effect.
    dismiss(first);
    EXPECT_TRUE(parlume::state().colorChanger);
    // No time has passed since the second banner appeared, so this reaches its first tick.
    loop()->advance(0.1);
    EXPECT_NE(tintOf(secondBlur), nullptr);
    dismiss(second);
    EXPECT_EQ(loop()->timerCount(), timers);
}

class BannerTextTest : public BannerTest {
protected:
    Strong<SBDefaultBannerTextView> textView(bool alternate) {
        Strong<SBDefaultBannerTextView> v = objc::make<SBDefaultBannerTextView>();
        NSAttributedString::Attributes grey{{NSForegroundColorAttributeName, UIColor::grayColor()}};
        v->_primaryTextAttributedString = NSAttributedString::make("Anna", grey);
        v->_secondaryTextAttributedString = NSAttributedString::make("Lunch?", grey);
        if (alternate) v->_alternateSecondaryTextAttributedString = NSAttributedString::make("Lunch at one?", grey);
        return v;
    }
    static bool coloredThroughout(NSAttributedString* s, double r, double g, double b) {
        if (!s) return false;
        for (const NSAttributedString::Run& run : s->runs()) {
            auto c = objc::cast<UIColor>(run.attributes.at(NSForegroundColorAttributeName).get());
            if (!sameColor(c, r, g, b)) return false;
        }
        return !s->runs().empty();
    }
};

TEST_F(BannerTextTest, TextsTakeTheSavedColorOrWhite) {
    struct Case {
        const char* file;
        double r, g, b;
    };
    const Case cases[] = {{nullptr, 1, 1, 1}, {"00ff80", 0, 1, 128 / 255.0}, {"FFF000", 1, 240 / 255.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no text colour file");
        if (c.file) put(store::kBannerTextColour, c.file);
        Strong<SBDefaultBannerTextView> v = textView(true);
        Strong<NSAttributedString> original = v->_primaryTextAttributedString;
        objc::send(v, "layoutSubviews"_sel);
        EXPECT_EQ(stock().textLayout, 1);
        EXPECT_TRUE(coloredThroughout(v->_primaryTextAttributedString, c.r, c.g, c.b));
        EXPECT_TRUE(coloredThroughout(v->_secondaryTextAttributedString, c.r, c.g, c.b));
        EXPECT_TRUE(coloredThroughout(v->_alternateSecondaryTextAttributedString, c.r, c.g, c.b));
        EXPECT_EQ(v->_primaryTextAttributedString->string(), "Anna");
        EXPECT_TRUE(sameColor(v->_relevanceDateLabel->textColor(), c.r, c.g, c.b));
        // The string SpringBoard made is left as it was; the view holds a recoloured copy.
        EXPECT_TRUE(coloredThroughout(original, 0.5, 0.5, 0.5));
        stock() = {};
    }
}

TEST_F(BannerTextTest, AbsentStringsStayAbsentAndAnUnparsableColorKeepsSpringBoardsColors) {
    Strong<SBDefaultBannerTextView> v = textView(false);
    objc::send(v, "layoutSubviews"_sel);
    EXPECT_FALSE(v->_alternateSecondaryTextAttributedString);
    EXPECT_FALSE(objc::send<Strong<Object>>(v, "changeAttributesOf:"_sel, static_cast<Object*>(nullptr)));

    put(store::kBannerTextColour, "#00ff0");
    Strong<SBDefaultBannerTextView> w = textView(true);
    Strong<NSAttributedString> primary = w->_primaryTextAttributedString;
    objc::send(w, "layoutSubviews"_sel);
    EXPECT_EQ(w->_primaryTextAttributedString.get(), primary.get());
    EXPECT_TRUE(coloredThroughout(w->_secondaryTextAttributedString, 0.5, 0.5, 0.5));
    EXPECT_TRUE(sameColor(w->_relevanceDateLabel->textColor(), 0.5, 0.5, 0.5));
}

} // namespace
