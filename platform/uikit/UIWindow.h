#pragma once
// The root of what is shown: draws its view tree into a canvas of the screen's pixels,
// presents it in an SDL window when there is a display and the program asked for one,
// and turns clicks into touches.
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>

class Canvas;

class UIWindow : public UIView {
    OBJC_CLASS_DECLARE(UIWindow)
public:
    enum class DisplayMode { Offscreen, Window };
    // Chosen by the embedding program before windows are made (e.g. for "--window").
    // Window mode takes effect only when DISPLAY or WAYLAND_DISPLAY is set.
    static void setDisplayMode(DisplayMode mode);
    static DisplayMode displayMode();

    UIWindow();
    ~UIWindow() override;
    // A window over the main screen's bounds.
    static objc::Strong<UIWindow> create();
    using UIView::create;

    // "initWithFrame:": sets up the canvas (and the SDL window in window mode).
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "makeKeyAndVisible": the key window gets the run-loop observer that redraws and
    // pumps events; "isKeyWindow".
    void makeKeyAndVisible();
    bool isKeyWindow();
    static UIWindow* keyWindow();

    // Lays out the tree (layoutIfNeeded), then draws it into the canvas; presents it on
    // screen in window mode.
    void renderFrame();
    // Renders a frame and writes exactly that as a PNG (640 × 1136 for the screen).
    bool screenshot(const std::string& hostPath);
    Canvas& canvas();
    // True when an SDL window shows the frames.
    bool isOnScreen() const;

    // Injects a tap at p (window points): began then ended on the hit view.
    void sendTouch(CGPoint p, int tapCount = 1);
    // The two halves, as the mouse delivers them.
    void touchDown(CGPoint p, int tapCount);
    void touchUp(CGPoint p, int tapCount);
    // Runs when the user closes the SDL window; the default stops the main run loop.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // One observer pass: pumps SDL events and redraws when something animates or changed,
    // at most 60 times a second. Called by the run loop in window mode.
    void runLoopPass();

private:
    struct Display;
    void ensureCanvas();

    std::unique_ptr<Canvas> canvas_;          // the frame's pixels
    std::unique_ptr<Display> display_;        // SDL window, renderer and texture, or null
    objc::Strong<UITouch> activeTouch_;       // the touch between down and up
    std::function<void()> closeHandler_;      // see setCloseHandler()
    unsigned long drawnGeneration_ = 0;       // display counter of the last frame shown
    double lastPresent_ = -1;                 // run-loop time of the last frame shown
    bool observing_ = false;                  // the run-loop observer is installed
};
