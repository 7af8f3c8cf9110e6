#pragma once
// Views of the app on a device root of their own: the built bundle as the main bundle
// (strings, icon), a key window with a root controller, the manual clock, and helpers
// to read back what a view shows.
#include "app/pages/tests/PagesFixture.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pagestest {

// A colour as the bytes a page stores for it; none for no colour.
inline std::optional<std::string> hexOf(const UIColor* c) {
    if (!c) return std::nullopt;
    auto byte = [](double v) { return static_cast<int>(v * 255 + 1e-6); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(c->red()), byte(c->green()), byte(c->blue()));
    return std::string(buf);
}

class AppViewTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // The bundle installed on the device, as the app's feed and FAQ addresses expect it.
        std::filesystem::create_directories(root_ / "Applications");
        // A copy: a link would lead out of the device root, which the device does not follow.
        std::filesystem::copy(PARLUME_APP_BUNDLE_DIR, root_ / "Applications/Parlume.app",
                              std::filesystem::copy_options::recursive);
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("LANGUAGE", "en", 1);
        NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
        UIImage::clearNamedImageCache();
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(0);
        window = UIWindow::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        while (UIAlertView* a = UIAlertView::visibleAlert()) {
            a->dismissWithClickedButtonIndexAnimated(0, false);
            loop->advance(1);
        }
        loop->advance(1);
        window = nullptr;
        loop->advance(1);
        loop->useRealClock();
        unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, savedLocale_.c_str());
        PagesTest::TearDown();
    }
    // The string table's text for a key, as the app shows it.
    static std::string text(const char* key) { return NSBundle::mainBundle()->localizedStringForKey(key, "", ""); }
    // The alert on screen as title / message, or "" when none.
    static std::string alertShown() {
        UIAlertView* a = UIAlertView::visibleAlert();
        if (!a) return "";
        objc::Strong<NSString> t = a->title(), m = a->message();
        return (t ? t->str() : "") + " / " + (m ? m->str() : "");
    }
    // Taps the alert's button with this index, as a finger would, and lets it fade.
    void tapAlertButton(long index) {
        UIAlertView* a = UIAlertView::visibleAlert();
        ASSERT_TRUE(a);
        UIView* b = a->buttonViews().at(static_cast<size_t>(index)).get();
        CGRect r = b->convertRectToView(b->bounds(), nullptr);
        window->sendTouch(CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
        loop->advance(0.5);
    }
    // Taps the middle of a view.
    void tap(UIView* v) {
        ASSERT_TRUE(v);
        CGRect r = v->convertRectToView(v->bounds(), nullptr);
        window->sendTouch(CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
    }

    NSRunLoop* loop = nullptr;
    objc::Strong<UIWindow> window;
    std::string savedLocale_;
};

} // namespace pagestest
