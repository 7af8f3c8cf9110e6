#pragma once
// A SpringBoard screen in the test process: built in a fresh device root, offscreen, on
// the manual clock, with the apps the root has (none unless a test installs some).
#include "platform/springboard/InstalledApps.h"
#include "platform/springboard/Screen.h"
#include "platform/springboard/Wallpaper.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/parlume-screen-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
        previousRoot_ = device::root();
        device::setRoot(root_);
        NSRunLoop::mainRunLoop()->useManualClock(100);
        UIWindow::setDisplayMode(UIWindow::DisplayMode::Offscreen);
        apps_.reload();
        screen_ = std::make_unique<Screen>();
        screen_->build(apps_.apps(), makeWallpaper(Screen::kWidth, Screen::kHeight, 1));
    }
    void TearDown() override {
        screen_.reset();
        NSRunLoop::mainRunLoop()->useRealClock();
        device::setRoot(previousRoot_);
        std::filesystem::remove_all(root_);
    }
    // Lets animations run out.
    static void settle() { NSRunLoop::mainRunLoop()->advance(1); }

    std::string root_, previousRoot_;
    InstalledApps apps_;
    std::unique_ptr<Screen> screen_;
};
