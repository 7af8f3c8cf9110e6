#pragma once
// Every test gets its own device root with an empty preference folder, the
// manual clock, empty extension slots and fresh stock counters. The hook table
// is installed once into the stand-in classes of StandIns.h.
#include "StandIns.h"

#include "extension/ExtensionState.h"
#include "extension/HookTable.h"
#include "extension/SpokenBulletins.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/_UIBackdropView.h"
#include "platform/uikit/_UIBackdropViewSettings.h"
#include "store/PreferenceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

using objc::operator""_sel;

class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        parlume::installHooks();
        char pattern[] = "/tmp/parlume-extension-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        device::setRoot(root_);
        std::filesystem::create_directories(device::path(store::kDirectory));
        NSRunLoop::mainRunLoop()->useManualClock(0);
        clearSlots();
        stock() = {};
        parlume::SpokenBulletins::shared().clear();
    }
    void TearDown() override {
        clearSlots();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static void clearSlots() {
        parlume::ExtensionState& s = parlume::state();
        if (s.colorChanger) s.colorChanger->invalidate();
        s = parlume::ExtensionState{};
    }

    // Writes a preference file (or any device file) with exactly these bytes.
    void put(const std::string& devicePath, const std::string& bytes = "on") {
        std::string host = device::path(devicePath);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    void drop(const std::string& devicePath) { std::filesystem::remove(device::path(devicePath)); }
    // A picture file of one opaque colour.
    void putPicture(const std::string& devicePath, uint8_t r, uint8_t g, uint8_t b, int w = 8, int h = 8) {
        std::vector<uint8_t> bytes = encodePNG(*solidImage(r, g, b, w, h));
        put(devicePath, std::string(bytes.begin(), bytes.end()));
    }
    static objc::Strong<UIImage> solidImage(uint8_t r, uint8_t g, uint8_t b, int w = 8, int h = 8) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
        return UIImage::imageWithPixels(w, h, 1, std::move(px));
    }

    // The backdrops among a view's subviews, bottom first.
    static std::vector<_UIBackdropView*> backdropsIn(UIView* v) {
        std::vector<_UIBackdropView*> out;
        for (const objc::Strong<UIView>& s : v->subviews())
            if (auto* b = objc::cast<_UIBackdropView>(s.get())) out.push_back(b);
        return out;
    }

    std::string root_; // this test's device root
};

// Colour components compared at the 8-bit resolution colours are stored with.
inline ::testing::AssertionResult sameColor(const UIColor* c, double r, double g, double b, double a = 1) {
    if (!c) return ::testing::AssertionFailure() << "no colour";
    auto near = [](double x, double y) { return std::fabs(x - y) < 1e-4; };
    if (near(c->red(), r) && near(c->green(), g) && near(c->blue(), b) && near(c->alpha(), a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << c->red() << ", " << c->green() << ", " << c->blue() << ", "
                                         << c->alpha() << ") instead of (" << r << ", " << g << ", " << b << ", " << a << ")";
}

// The tint of a backdrop's input settings.
inline UIColor* tintOf(_UIBackdropView* b) { return b ? b->inputSettings()->colorTint().get() : nullptr; }
inline double tintAlphaOf(_UIBackdropView* b) { return b ? b->inputSettings()->colorTintAlpha() : -1; }

} // namespace testsupport
