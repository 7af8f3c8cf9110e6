#pragma once
// The root of what is shown: draws its view tree into a canvas of the screen's pixels,
// presents it in an SDL window when there is a display and the program asked for one,
// and turns the mouse into touches: the left button is the finger, motion with it held
// moves the touch, and the wheel scrolls the scroll view under the pointer.
#include "platform/uikit/Damage.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Canvas;
class UIViewController;

class UIWindow : public UIView {
    OBJC_CLASS_DECLARE(UIWindow)
public:
    enum class DisplayMode {
        Offscreen,
        Window
    };
    // Chosen by the embedding program before windows are made (e.g. for "--window").
    // Window mode takes effect only when DISPLAY or WAYLAND_DISPLAY is set.
    static void setDisplayMode(DisplayMode mode);
    static DisplayMode displayMode();
    // Window pixels a point on the computer's display: 1 or 2, or 0 (the default) for 2 when
    // the display's usable area holds the window at 2 and 1 otherwise. Set before windows are made.
    static void setWindowScale(double scale);
    // The scale a window of size points gets on a display whose usable area is
    // displayWidth x displayHeight pixels (zero when unknown), for the requested scale.
    static double chooseWindowScale(double requested, CGSize points, int displayWidth, int displayHeight);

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

    // "rootViewController", "setRootViewController:": the controller whose view fills the
    // window at the bottom of its subviews. The old root's view leaves the window (with
    // viewWillDisappear:/viewDidDisappear: when it had appeared); the new one hears
    // viewWillAppear:/viewDidAppear: once the window is key (at once when it is).
    objc::Strong<UIViewController> rootViewController();
    void setRootViewController(UIViewController* controller);

    // Lays out the tree (layoutIfNeeded), then draws into the canvas what changed since the
    // last frame (the damage, with everything under and over it; all of it after a change
    // of unknown place or a new canvas); presents it on screen in window mode.
    void renderFrame();
    // Adds a rectangle (window points) to what the next frame draws again.
    void addDamage(CGRect rect) { damage_.add(rect); }
    // A view changed since the last frame: where it is at the next one is damaged too.
    void addDamagedView(UIView* view) { changed_.emplace_back(view); }
    // The next frame draws everything anyway.
    bool damagedWhole() const { return damage_.full; }
    // With checking on, every frame drawn in part is compared with a full redraw of the same
    // tree; a difference is counted and logged. For tests (also PARLUME_CHECK_DAMAGE=1, or
    // =abort to end the process at the first difference).
    static void setDamageChecking(bool on);
    struct DamageCounts {
        unsigned long partial = 0;    // frames drawn in part
        unsigned long checked = 0;    // of those, compared with a full redraw
        unsigned long mismatched = 0; // of those, not equal byte for byte
    };
    static DamageCounts damageCounts();
    // Renders a frame and writes exactly that as a PNG (640 × 1136 for the screen).
    bool screenshot(const std::string& hostPath);
    Canvas& canvas();
    // True when an SDL window shows the frames.
    bool isOnScreen() const;

    // Injects a tap at p (window points): began then ended on the hit view.
    void sendTouch(CGPoint p, int tapCount = 1);
    // The parts of a touch, as the mouse delivers them. A move reaches the view that
    // took the touch when it began, wherever the finger is now.
    void touchDown(CGPoint p, int tapCount);
    void touchMoved(CGPoint p);
    void touchUp(CGPoint p, int tapCount);
    // Injects a drag: down at from, steps moves (at least one) evenly to `to`, up there.
    void sendDrag(CGPoint from, CGPoint to, int steps);
    // Injects a scroll-wheel step at p: "scrollBy:" dy (positive shows content further
    // down) to the nearest scroll view under p that has scrolling on. False when there is none.
    bool sendScroll(CGPoint p, double dy);
    // Points one wheel notch scrolls. A notch away from the user (SDL's positive y)
    // shows content further up, as on a desktop: scrollBy(-y * kWheelStep).
    static constexpr double kWheelStep = 40;
    // Runs on a key press with the key's name ("L", "Escape", ...).
    void setKeyHandler(std::function<void(const std::string& key)> handler) { keyHandler_ = std::move(handler); }
    void sendKey(const std::string& key);
    // A key of the computer's keyboard as the window gets it (its name: "H", "Space",
    // "Return"): while a view is first responder a character key types its text instead
    // of going to the key handler. The window's own events go through it.
    void pressKeyboardKey(const std::string& name, bool repeat = false);
    // Runs after each frame the window draws and shows by itself in window mode, with
    // the seconds the drawing took (frames drawn on request, such as screenshots, are not told).
    void setFrameObserver(std::function<void(double renderSeconds)> observer) { frameObserver_ = std::move(observer); }
    // Runs when the user closes the SDL window; the default stops the main run loop.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // One observer pass: pumps SDL events and redraws when something animates or changed,
    // at most 60 times a second. Called by the run loop in window mode.
    void runLoopPass();

    // Typing. sendKey's "Return" and "Backspace" go to the first responder when there is
    // one ("insertText:" with "\n", "deleteBackward"), other keys to the key handler.
    // sendText types into the first responder ("insertText:"); false when there is none.
    // Registered as "sendText:" (an NSString, no result) for the device's typed text.
    bool sendText(std::string_view utf8);
    // "firstResponder": the view that takes typed text, or null.
    objc::Strong<UIView> firstResponder();
    UIView* firstResponderPtr() const { return firstResponder_.get(); }
    // Makes view the first responder after asking the current one to resign
    // ("resignFirstResponder" through the runtime); false when it refuses. For the views
    // that take text, from their "becomeFirstResponder".
    bool makeFirstResponder(UIView* view);
    // Forgets view as the first responder (from its "resignFirstResponder").
    void clearFirstResponder(UIView* view);
    // A first responder that has left this window (or been freed) is asked to resign and
    // forgotten, and a keyboard left without one goes down. Runs before every frame and
    // every typed text or key.
    void validateFirstResponder();

private:
    // A key press of the window's own events (SDL_KEYDOWN); its text comes as its own event.
    void keyDown(const std::string& name, bool repeat);
    struct Display;
    void ensureCanvas();

    void rootAppears();
    // Damage of the views that animate now or did at the last frame: where each was then and is now.
    void addAnimationDamage(double now);
    // Backdrops over damage blur it: what they sample is drawn again, and so are they (until no more join).
    void addBackdropDamage(double now);

    std::unique_ptr<Canvas> canvas_;                              // the frame's pixels
    objc::Strong<UIViewController> root_;                         // the root view controller, or null
    bool rootAppeared_ = false;                                   // root_ has had its appearance callbacks
    std::unique_ptr<Display> display_;                            // SDL window, renderer and texture, or null
    objc::Strong<UITouch> activeTouch_;                           // the touch between down and up
    std::function<void()> closeHandler_;                          // see setCloseHandler()
    std::function<void(const std::string&)> keyHandler_;          // see setKeyHandler()
    std::function<void(double)> frameObserver_;                   // see setFrameObserver()
    unsigned long drawnGeneration_ = 0;                           // display counter of the last frame shown
    double lastPresent_ = -1;                                     // run-loop time of the last frame shown
    bool observing_ = false;                                      // the run-loop observer is installed
    objc::Weak<UIView> firstResponder_;                           // takes typed text, or empty
    bool textInput_ = false;                                      // SDL text input is on
    uikit::Damage damage_;                                        // what the next frame draws again
    unsigned long everythingSeen_ = 0;                            // uikit::everythingDamagedCount() at the last frame
    bool canvasFresh_ = true;                                     // the canvas holds no frame yet
    std::vector<std::pair<objc::Weak<UIView>, CGRect>> animated_; // views animating at the last frame, and where
    std::vector<objc::Weak<UIView>> changed_; // views changed since the last frame (where they were is in damage_)
};
