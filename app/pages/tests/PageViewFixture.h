#pragma once
// A settings page in a window of its own, on the manual clock: a fresh device root with
// the preference folder, the app's bundle as the main bundle (its pictures and English
// strings), taps injected through the window, and the alert on screen read back.
#include "app/pages/tests/PagesFixture.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pagestest {

namespace fs = std::filesystem;

// The page's frame in the app: under the navigation bar, the screen's width.
inline constexpr CGRect kPageFrame{{0, 70}, {320, 498}};

class PageViewTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // gettext finds the bundle's English table only under a real locale.
        ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
        setenv("LANGUAGE", "en", 1);
        NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
        loop_ = NSRunLoop::mainRunLoop();
        loop_->useManualClock(100);
        window_ = UIWindow::create();
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        while (UIAlertView* a = UIAlertView::visibleAlert()) {
            a->dismissWithClickedButtonIndexAnimated(0, false);
            loop_->advance(1);
        }
        loop_->advance(1);
        loop_->useRealClock();
        window_ = nullptr;
        PagesTest::TearDown();
    }

    // Every write fails from here on, as after removeFolder(): a plain file where the folder was.
    void replaceFolderWithFile() {
        removeFolder();
        std::ofstream(host(store::kDirectory)) << "not a folder";
    }

    // A finger on the middle of view.
    void tap(UIView* view) {
        ASSERT_TRUE(view);
        window_->layoutIfNeeded();
        CGRect r = view->convertRectToView(view->bounds(), nullptr);
        window_->sendTouch(CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
    }

    // The alert on screen as "title|message|button 0", or "" when there is none.
    static std::string alertShown() {
        UIAlertView* a = UIAlertView::visibleAlert();
        if (!a) return "";
        std::string text = a->title()->str() + "|" + a->message()->str();
        for (long i = 0; i < a->numberOfButtons(); ++i) text += "|" + a->buttonTitleAtIndex(i)->str();
        return text;
    }
    // Taps the alert's only button and lets it fade.
    void closeAlert() {
        UIAlertView* a = UIAlertView::visibleAlert();
        ASSERT_TRUE(a);
        ASSERT_FALSE(a->buttonViews().empty());
        tap(a->buttonViews()[0].get());
        loop_->advance(1);
        EXPECT_EQ(UIAlertView::visibleAlert(), nullptr);
    }

    static bool sameColor(const UIColor* a, const UIColor* b) {
        if (!a || !b) return a == b;
        return a->red() == b->red() && a->green() == b->green() && a->blue() == b->blue() && a->alpha() == b->alpha();
    }

    NSRunLoop* loop_ = nullptr;
    objc::Strong<UIWindow> window_;
};

} // namespace pagestest
