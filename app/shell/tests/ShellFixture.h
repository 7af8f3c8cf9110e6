#pragma once
// The app's shell and its pages on a device root of their own: the built bundle as the
// main bundle under an English locale, the run loop on its manual clock, and everything
// put back afterwards.
#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

class ShellFixture : public ::testing::Test {
protected:
    // A fresh device root from a mkdtemp pattern; the clock starts at clockStart.
    void enterDevice(const char* pattern, double clockStart) {
        std::string tmpl = pattern;
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        device::setRoot(root_);
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("LANGUAGE", "en", 1);
        NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(clockStart);
    }
    // The bundle installed on the device, so the pages find the feed and FAQ files where
    // the build's addresses point.
    void installBundle() {
        std::filesystem::create_directories(root_ + "/Applications");
        // A copy: a link would lead out of the device root, which the device does not follow.
        std::filesystem::copy(PARLUME_APP_BUNDLE_DIR, root_ + "/Applications/Parlume.app",
                              std::filesystem::copy_options::recursive);
    }
    // Every alert on screen dismissed, without its animation.
    void dismissAlerts() {
        while (UIAlertView* a = UIAlertView::visibleAlert()) {
            a->dismissWithClickedButtonIndexAnimated(0, false);
            loop->advance(1);
        }
    }
    // The real clock, no app, the locale and language back, and the device root removed.
    void leaveDevice() {
        loop->useRealClock();
        UIApplication::setSharedApplication(nullptr);
        unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, savedLocale_.c_str());
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    NSRunLoop* loop = nullptr;
    std::string root_;        // the device root of the test
    std::string savedLocale_; // restored after the test
};
