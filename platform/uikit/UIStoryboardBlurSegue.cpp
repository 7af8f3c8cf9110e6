/*
 * Turns the presenting window into a blurred, desaturated still image, slides it under the
 * destination's content and then presents the destination. The picture is taken before the
 * destination is shown, so it holds the app as it stood behind it. Without a window or a drawn
 * image the backdrop is left out, but the presentation still goes ahead.
 */
#include "UIStoryboardBlurSegue.h"

#include "platform/graphics/Blur.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"

#include <cmath>
#include <vector>

using objc::Strong;
using objc::operator""_sel;

void UIStoryboardBlurSegue::registerMethods(objc::ClassBuilder<UIStoryboardBlurSegue>& b) {
    b.method<&UIStoryboardBlurSegue::perform>("perform");
}
OBJC_CLASS_DEFINE(UIStoryboardBlurSegue, UIStoryboardSegue)

Strong<UIImage> UIStoryboardBlurSegue::blurredSnapshot(UIWindow* window) {
    if (!window) return {};
    double scale = UIScreen::mainScreen()->scale();
    // Pending layout is applied first, or the picture would show views at outdated frames.
    objc::send(window, "layoutIfNeeded"_sel);
    CGSize size = window->effectiveFrame().size;
    Canvas canvas(size.width, size.height, scale);
    uikit::renderView(window, canvas);
    Strong<UIImage> shot = canvas.snapshot();
    if (!shot) return {};
    int w = shot->pixelWidth(), h = shot->pixelHeight();
    // A copy, because the blur and the saturation step both change the pixels in place. At a scale
    // of 2 the box radius below is 2 * 20 * 2 = 80 pixels.
    std::vector<uint8_t> pixels(shot->data(), shot->data() + shot->bytesPerRow() * h);
    // The radius is the spread of the blur (about one standard deviation, as the phone's
    // image effects take it); the box blur's radius is twice its standard deviation.
    boxBlurRGBA(pixels.data(), w, h, w * 4, static_cast<int>(std::lround(2 * kBlurRadius * scale)));
    adjustSaturationRGBA(pixels.data(), w, h, w * 4, kSaturationDeltaFactor);
    return UIImage::imageWithPixels(w, h, scale, std::move(pixels));
}

void UIStoryboardBlurSegue::perform() {
    Strong<UIViewController> src = sourceViewController(), dst = destinationViewController();
    if (!src || !dst) return;
    Strong<UIView> from = src->viewIfLoaded();
    // A source whose view is not loaded or not in a window falls back to the key window.
    UIWindow* window = from && from->window() ? from->window() : UIWindow::keyWindow();
    Strong<UIImage> backdrop = blurredSnapshot(window);
    Strong<UIView> view = dst->view();
    if (backdrop && view) {
        auto imageView = UIImageView::create<UIImageView>(view->bounds());
        imageView->setImage(backdrop);
        imageView->setUserInteractionEnabled(false);
        // Index 0 puts the backdrop behind the subviews the destination already has.
        view->insertSubviewAtIndex(imageView, 0);
    }
    objc::send(src, "presentViewController:animated:completion:"_sel, dst.get(), true, static_cast<objc::Object*>(nullptr));
}
