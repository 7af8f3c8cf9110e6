#pragma once
// The blurred modal kind of storyboard segue ("class": "UIStoryboardBlurSegue" in a custom
// segue of a storyboard description): the presenting window is drawn as it is on screen,
// blurred with a radius of kBlurRadius points (a Gaussian-like blur of that standard
// deviation, as the phone's image effects blur) and its saturation scaled by
// kSaturationDeltaFactor, without a tint, and put into an image view at the back of the
// destination's view; then the destination is presented modally with animation, so that it
// floats over the blurred app.
#include "platform/uikit/UIStoryboardSegue.h"

class UIImage;
class UIWindow;

class UIStoryboardBlurSegue : public UIStoryboardSegue {
    OBJC_CLASS_DECLARE(UIStoryboardBlurSegue)
public:
    static constexpr double kBlurRadius = 20;              // points
    static constexpr double kSaturationDeltaFactor = 0.45; // 1 keeps the colours

    UIStoryboardBlurSegue() = default;
    // "perform".
    void perform();

    // What the window shows now, blurred and desaturated as above, at the screen's scale;
    // null for a null window.
    static objc::Strong<UIImage> blurredSnapshot(UIWindow* window);
};
