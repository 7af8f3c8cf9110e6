// The banner page of the app, built from its bundle on a device of its own:
// - a unicorn tick: a new random tint on the preview's backdrop, and the window drawn again
//   at scale 2 (goal: at most 1 ms); and the tick with only the preview drawn again;
// - opening the background colour picker from the page on screen: the main controller's
//   segue with its blurred snapshot of the window, the binding and the presentation started,
//   the palette built (goal: at most 15 ms);
// - resetBlur with a saved picture of 12 megapixels (4032 x 3024, photo-like noise over
//   gradients): the drawing at the preview's size that the page keeps for the unchanged
//   file, or, for a changed file, the file read and shrunk while it is decoded and drawn
//   again; its dominant colour set as the tint (goal: at most 30 ms);
// - resetBlur right after a picked 12-megapixel picture was saved: the preview drawn at
//   Save from the picture in hand rather than from the file just written (goal: at most 30 ms);
// - a 12-megapixel picture picked from the library, its colour taken at its own size.
#include "bench/TemporaryRoot.h"
#include "app/pages/bannerView.h"
#include "app/picker/ColorPicker.h"
#include "app/shell/FacebookMenuButton.h"
#include "app/shell/SeparatorView.h"
#include "app/shell/ViewController.h"
#include "platform/uikit/BouncingBallsLoader.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIToolbar.h"
#include "store/PreferenceStore.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/Animation.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using objc::Strong;
using objc::operator""_sel;

namespace {

// A device root and the app's bundle for the whole run.
struct Device : benchdevice::TemporaryRoot {
    Device() : TemporaryRoot("parlume-bench-pages") {
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("LANGUAGE", "en", 1);
        NSBundle::setMainBundlePath(PARLUME_APP_BUNDLE_DIR);
        store::PreferenceStore().createDirectory();
        // Installed as on a device, so the welcome page finds its feed and raises no alert
        // over the menu.
        std::filesystem::create_directories(root + "/Applications");
        std::filesystem::copy(PARLUME_APP_BUNDLE_DIR, root + "/Applications/Parlume.app",
                              std::filesystem::copy_options::recursive);
    }
};
Device& theDevice() {
    static Device d;
    return d;
}

Strong<bannerView> pageInWindow(UIWindow* window) {
    auto root = UIViewController::create<UIViewController>();
    window->setRootViewController(root.get());
    Strong<bannerView> page = makeView<bannerView>(CGRectMake(0, 64, 320, 504));
    objc::send(root->view(), "addSubview:"_sel, static_cast<UIView*>(page.get()));
    objc::send(page, "loadingStage"_sel);
    return page;
}

void BM_UnicornPreviewTick(benchmark::State& state) {
    theDevice();
    NSRunLoop::mainRunLoop()->useManualClock(0);
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<bannerView> page = pageInWindow(window.get());
    window->renderFrame();
    for (auto _ : state) {
        objc::send(page, "changeColor"_sel);
        window->renderFrame();
    }
    state.counters["goal_us"] = 500;
    NSRunLoop::mainRunLoop()->useRealClock();
}
BENCHMARK(BM_UnicornPreviewTick)->Unit(benchmark::kMicrosecond);

// The same tick with only the preview banner drawn again, over what the page drew beneath it:
// what a tick costs where the renderer redraws just the changed part of the screen.
void BM_UnicornPreviewTickPreviewOnly(benchmark::State& state) {
    theDevice();
    NSRunLoop::mainRunLoop()->useManualClock(0);
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<bannerView> page = pageInWindow(window.get());
    Strong<UIView> preview = objc::cast<UIView>(objc::send<Strong<objc::Object>>(page, "previewBanner"_sel));
    window->renderFrame();
    CGRect frame = preview->frame();
    Canvas canvas(frame.size.width, frame.size.height, 2);
    for (auto _ : state) {
        objc::send(page, "changeColor"_sel);
        canvas.save();
        canvas.translate(-frame.origin.x, -frame.origin.y);
        uikit::renderSubtree(preview.get(), canvas, uikit::now());
        canvas.restore();
    }
    NSRunLoop::mainRunLoop()->useRealClock();
}
BENCHMARK(BM_UnicornPreviewTickPreviewOnly)->Unit(benchmark::kMicrosecond);

void BM_PresentColorPicker(benchmark::State& state) {
    theDevice();
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<ViewController> controller = objc::cast<ViewController>(
        Strong<objc::Object>(UIStoryboard::storyboardWithName("Main")->instantiateInitialViewController()));
    window->setRootViewController(controller.get());
    // Start-up and the welcome slide, each in its own step: an animation that a completion
    // starts begins where the step that ran the completion ends.
    for (int i = 0; i < 4; ++i) loop->advance(1.0);
    // The banner page on screen, as after choosing it from the menu.
    auto tapMiddle = [&](UIView* v) {
        CGRect r = v->convertRectToView(v->bounds(), nullptr);
        window->sendTouch(CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
        loop->advance(1.1);
    };
    tapMiddle(controller->navButton().get());
    tapMiddle(controller->menuButton(app::Page::Banner).get());
    Strong<UIView> banner = controller->page(app::Page::Banner);
    if (controller->prevV().get() != banner.get() || UIAlertView::visibleAlert()) {
        state.SkipWithError("the banner page is not on screen, or an alert covers it");
        return;
    }
    window->renderFrame();
    for (auto _ : state) {
        objc::send(controller, "performSegueWithIdentifier:sender:"_sel, NSString::string("colorPicker").get(),
                   static_cast<objc::Object*>(banner.get()));
        state.PauseTiming();
        if (!objc::send<Strong<objc::Object>>(banner, "colorPicker"_sel)) {
            state.SkipWithError("the picker was not presented");
            break;
        }
        controller->dismissViewController(false);
        objc::send(banner, "setColorPicker:"_sel, static_cast<objc::Object*>(nullptr));
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 15;
    loop->useRealClock();
}
BENCHMARK(BM_PresentColorPicker)->Unit(benchmark::kMillisecond);

// Gradients with noise, so the file compresses as a photograph does, not as a flat picture.
Strong<UIImage> photoLike(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            unsigned n = rng() & 15;
            p[0] = static_cast<uint8_t>(x * 200 / w + n);
            p[1] = static_cast<uint8_t>(y * 180 / h + n);
            p[2] = static_cast<uint8_t>(90 + n);
            p[3] = 255;
        }
    return UIImage::imageWithPixels(w, h, 1, std::move(px));
}

void BM_ResetBlurWith12MegapixelPicture(benchmark::State& state) {
    theDevice();
    NSRunLoop::mainRunLoop()->useManualClock(0);
    store::PreferenceStore store;
    if (!store.writePicture(store::kBannerImage, photoLike(4032, 3024).get())) {
        state.SkipWithError("the picture could not be saved");
        return;
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(device::path(store::kBannerImage))) / 1e6;
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<bannerView> page = pageInWindow(window.get());
    bool changed = state.range(0) != 0;
    std::filesystem::path file = device::path(store::kBannerImage);
    for (auto _ : state) {
        if (changed) {
            // A file the page has not drawn yet: decoded and shrunk again.
            state.PauseTiming();
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
            state.ResumeTiming();
        }
        objc::send(page, "resetBlur"_sel);
    }
    std::filesystem::remove(file);
    NSRunLoop::mainRunLoop()->useRealClock();
}
// 0: the picture the page drew before (the usual case: cancel, delete, a switch);
// 1: a picture new to the page, as at start or after another program changed the file.
BENCHMARK(BM_ResetBlurWith12MegapixelPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Pick, Save and the alert's OK outside the time (save_ms: the Save tap, the PNG written and
// the preview drawn from the picture in hand); the time is the resetBlur that follows, as
// a switch, Cancel or Delete runs it, for the file just written.
void BM_ResetBlurAfterSavingA12MegapixelPicture(benchmark::State& state) {
    theDevice();
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(0);
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<UIImage> picture = photoLike(4032, 3024);
    Strong<bannerView> page = pageInWindow(window.get());
    Strong<UIButton> save = objc::cast<UIButton>(objc::send<Strong<objc::Object>>(page, "photoSaveButton"_sel));
    using Clock = std::chrono::steady_clock;
    double worst = 0, saveMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        objc::send(page, "imagePickerController:didFinishPickingImage:editingInfo:"_sel, static_cast<objc::Object*>(nullptr),
                   picture.get(), static_cast<objc::Object*>(nullptr));
        auto s0 = Clock::now();
        objc::send(page, "photoLibrary:"_sel, save.get());
        saveMs += std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
        if (UIAlertView* alert = UIAlertView::visibleAlert())
            objc::send(alert, "dismissWithClickedButtonIndex:animated:"_sel, 0L, false);
        loop->advance(1); // the buttons' fade
        if (!std::filesystem::exists(device::path(store::kBannerImage))) {
            state.SkipWithError("the picture was not saved");
            break;
        }
        auto t0 = Clock::now();
        state.ResumeTiming();
        objc::send(page, "resetBlur"_sel);
        state.PauseTiming();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::filesystem::remove(device::path(store::kBannerImage));
        page = pageInWindow(window.get()); // a page with no picture saved, as before the pick
        save = objc::cast<UIButton>(objc::send<Strong<objc::Object>>(page, "photoSaveButton"_sel));
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = 30;
    state.counters["save_ms"] = saveMs / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    loop->useRealClock();
}
BENCHMARK(BM_ResetBlurAfterSavingA12MegapixelPicture)->Iterations(5)->Unit(benchmark::kMillisecond);

// What Save adds for the preview: the drawing of a 12-megapixel picture at the preview's
// size from the pixels in hand (the file already written).
void BM_PreviewDrawingFromA12MegapixelPictureInHand(benchmark::State& state) {
    theDevice();
    store::PreferenceStore store;
    Strong<UIImage> picture = photoLike(4032, 3024);
    if (!store.writePicture(store::kBannerImage, picture.get())) {
        state.SkipWithError("the picture could not be saved");
        return;
    }
    app::PreviewPicture preview;
    for (auto _ : state) preview.saved(store::kBannerImage, picture.get(), CGSize{304, 68});
    std::filesystem::remove(device::path(store::kBannerImage));
}
BENCHMARK(BM_PreviewDrawingFromA12MegapixelPictureInHand)->Unit(benchmark::kMillisecond);

// A 12-megapixel picture arriving from the photo library: the pending picture, its dominant
// colour taken at its own size as the tint, the buttons switched.
void BM_PickA12MegapixelPicture(benchmark::State& state) {
    theDevice();
    NSRunLoop::mainRunLoop()->useManualClock(0);
    Strong<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Strong<UIImage> picture = photoLike(4032, 3024);
    for (auto _ : state) {
        state.PauseTiming();
        Strong<bannerView> page = pageInWindow(window.get());
        state.ResumeTiming();
        objc::send(page, "imagePickerController:didFinishPickingImage:editingInfo:"_sel, static_cast<objc::Object*>(nullptr),
                   picture.get(), static_cast<objc::Object*>(nullptr));
    }
    NSRunLoop::mainRunLoop()->useRealClock();
}
BENCHMARK(BM_PickA12MegapixelPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
