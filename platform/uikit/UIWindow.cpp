#include "UIWindow.h"

#include "Animation.h"
#include "AppSurfaceClient.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/ViewRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using objc::Strong;
using objc::operator""_sel;

namespace {
UIWindow::DisplayMode g_mode = UIWindow::DisplayMode::Offscreen;
double g_windowScale = 0;
UIWindow* g_keyWindow = nullptr;
constexpr double kFrameInterval = 1.0 / 60;

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
} // namespace

struct UIWindow::Display {
    SDL_Window* window = nullptr;       // the on-screen window, in points
    SDL_Renderer* renderer = nullptr;   // presents the texture
    SDL_Texture* texture = nullptr;     // the canvas's pixels
    int textureWidth = 0;               // pixels
    int textureHeight = 0;              // pixels
    double scale = 1;                   // window pixels a point: mouse positions are divided by it
    Strong<NSTimer> pump;               // wakes the run loop to pump events
    uint64_t observer = 0;              // the run-loop observer's id
    ~Display() {
        if (pump) pump->invalidate();
        if (observer) NSRunLoop::mainRunLoop()->removeObserver(observer);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

void UIWindow::registerMethods(objc::ClassBuilder<UIWindow>& b) {
    b.method<&UIWindow::initWithFrame>("initWithFrame:");
    b.method<&UIWindow::makeKeyAndVisible>("makeKeyAndVisible");
    b.method<&UIWindow::isKeyWindow>("isKeyWindow");
    b.method<&UIWindow::rootViewController>("rootViewController");
    b.method<&UIWindow::setRootViewController>("setRootViewController:");
    b.method<&UIWindow::firstResponder>("firstResponder");
    // Text from the device (devicectl type) arrives through the runtime as an NSString.
    b.function("sendText:", +[](objc::Object* self, objc::SEL, objc::Object* text) {
        if (NSString* s = objc::cast<NSString>(text)) static_cast<UIWindow*>(self)->sendText(s->str());
    });
}
OBJC_CLASS_DEFINE(UIWindow, UIView)

void UIWindow::setDisplayMode(DisplayMode mode) { g_mode = mode; }
UIWindow::DisplayMode UIWindow::displayMode() { return g_mode; }
void UIWindow::setWindowScale(double scale) { g_windowScale = scale; }

double UIWindow::chooseWindowScale(double requested, CGSize points, int displayWidth, int displayHeight) {
    if (requested == 1 || requested == 2) return requested;
    // Thin strokes survive only at the device's own scale; a display too small for it gets 1.
    bool fits = displayWidth >= points.width * 2 && displayHeight >= points.height * 2;
    return fits ? 2 : 1;
}

UIWindow::UIWindow() = default;

UIWindow::~UIWindow() {
    if (g_keyWindow == this) g_keyWindow = nullptr;
    display_.reset();
}

Strong<UIWindow> UIWindow::create() { return UIView::create<UIWindow>(UIScreen::mainScreen()->bounds()); }

Strong<objc::Object> UIWindow::initWithFrame(CGRect frame) {
    auto r = objc::sendSuper<Strong<objc::Object>>(this, UIWindow::classObject(), "initWithFrame:"_sel, frame);
    if (r.get() != this) return r;
    ensureCanvas();
    if (g_mode != DisplayMode::Window || !displayAvailable()) return r;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no display (%s); drawing offscreen\n", SDL_GetError());
        return r;
    }
    auto d = std::make_unique<Display>();
    CGSize s = effectiveFrame().size;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
    d->scale = chooseWindowScale(g_windowScale, s, usable.w, usable.h);
    // A window smaller than the frame's pixels is smoothed rather than losing rows and columns.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    d->window = SDL_CreateWindow("Parlume", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(s.width * d->scale),
                                 static_cast<int>(s.height * d->scale), SDL_WINDOW_ALLOW_HIGHDPI);
    if (d->window) d->renderer = SDL_CreateRenderer(d->window, -1, 0);
    if (!d->renderer) {
        std::fprintf(stderr, "window: cannot open a window (%s); drawing offscreen\n", SDL_GetError());
        return r;
    }
    display_ = std::move(d);
    return r;
}

void UIWindow::ensureCanvas() {
    CGSize s = effectiveFrame().size;
    double scale = UIScreen::mainScreen()->scale();
    int w = static_cast<int>(std::ceil(s.width * scale - 1e-9)), h = static_cast<int>(std::ceil(s.height * scale - 1e-9));
    if (canvas_ && canvas_->pixelWidth() == std::max(w, 1) && canvas_->pixelHeight() == std::max(h, 1)) return;
    canvas_ = std::make_unique<Canvas>(s.width, s.height, scale);
}

Canvas& UIWindow::canvas() {
    ensureCanvas();
    return *canvas_;
}

bool UIWindow::isOnScreen() const { return display_ != nullptr; }

Strong<UIViewController> UIWindow::rootViewController() { return root_; }

void UIWindow::setRootViewController(UIViewController* controller) {
    if (controller == root_.get()) return;
    if (root_) {
        Strong<UIViewController> leaving = root_;
        bool appeared = rootAppeared_;
        if (appeared) objc::send(leaving, "viewWillDisappear:"_sel, false);
        Strong<UIView> old = leaving->viewIfLoaded();
        if (old && old->superviewPtr() == this) old->removeFromSuperview();
        if (appeared) objc::send(leaving, "viewDidDisappear:"_sel, false);
    }
    root_ = controller;
    rootAppeared_ = false;
    if (!root_) return;
    Strong<UIView> v = root_->view();
    if (!v) return;
    UIView::performWithoutAnimation([&] { objc::send(v, "setFrame:"_sel, bounds()); });
    insertSubviewAtIndex(v, 0);
    if (isKeyWindow()) rootAppears();
}

void UIWindow::rootAppears() {
    if (!root_ || rootAppeared_) return;
    rootAppeared_ = true;
    Strong<UIViewController> root = root_;
    objc::send(root, "viewWillAppear:"_sel, false);
    objc::send(root, "viewDidAppear:"_sel, false);
}

void UIWindow::makeKeyAndVisible() {
    g_keyWindow = this;
    setHidden(false);
    // Launched by SpringBoard: the key window's frames go to the device's screen.
    if (AppSurfaceClient* surface = AppSurfaceClient::shared()) surface->attach();
    rootAppears();
    if (!display_ || observing_) return;
    observing_ = true;
    objc::Weak<UIWindow> weak(this);
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    display_->observer = loop->addObserver([weak] {
        if (auto w = weak.lock()) w->runLoopPass();
    });
    // The run loop sleeps until its next timer; this one makes it look at events often enough.
    display_->pump = NSTimer::timerWithTimeInterval(kFrameInterval, true, [](NSTimer*) {});
    loop->addTimer(display_->pump.get());
    renderFrame();
}

bool UIWindow::isKeyWindow() { return g_keyWindow == this; }
UIWindow* UIWindow::keyWindow() { return g_keyWindow; }

void UIWindow::renderFrame() {
    Strong<UIWindow> keep(this);
    validateFirstResponder();
    objc::send(this, "layoutIfNeeded"_sel);
    ensureCanvas();
    drawnGeneration_ = uikit::displayGeneration();
    Canvas& c = *canvas_;
    c.clear();
    c.fillRect({{0, 0}, {c.pixelWidth() / c.scale(), c.pixelHeight() / c.scale()}}, UIColor::blackColor().get());
    uikit::renderView(this, c);
    lastPresent_ = uikit::now();
    if (!display_) return;
    Display& d = *display_;
    if (!d.texture || d.textureWidth != c.pixelWidth() || d.textureHeight != c.pixelHeight()) {
        if (d.texture) SDL_DestroyTexture(d.texture);
        d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, c.pixelWidth(),
                                      c.pixelHeight());
        d.textureWidth = c.pixelWidth();
        d.textureHeight = c.pixelHeight();
    }
    if (!d.texture) return;
    SDL_UpdateTexture(d.texture, nullptr, c.pixels(), c.stride());
    SDL_RenderClear(d.renderer);
    SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
    SDL_RenderPresent(d.renderer);
}

bool UIWindow::screenshot(const std::string& hostPath) {
    renderFrame();
    return canvas_->writePNG(hostPath);
}

void UIWindow::touchDown(CGPoint p, int tapCount) {
    Strong<UIWindow> keep(this);
    if (activeTouch_) touchUp(p, tapCount);
    auto hit = objc::send<Strong<UIView>>(this, "hitTest:withEvent:"_sel, p, static_cast<objc::Object*>(nullptr));
    if (!hit) return;
    auto touch = objc::make<UITouch>();
    touch->setWindowLocation(p);
    touch->setPreviousWindowLocation(p);
    touch->setTapCount(tapCount);
    touch->setView(hit.get());
    touch->setWindow(this);
    touch->setPhase(UITouchPhase::Began);
    activeTouch_ = touch;
    hit->touchesBegan(*touch);
}

void UIWindow::touchUp(CGPoint p, int tapCount) {
    Strong<UIWindow> keep(this);
    Strong<UITouch> touch = activeTouch_;
    activeTouch_ = nullptr;
    if (!touch) return;
    touch->setPreviousWindowLocation(touch->windowLocation());
    touch->setWindowLocation(p);
    touch->setTapCount(tapCount);
    touch->setPhase(UITouchPhase::Ended);
    Strong<UIView> view(touch->view());
    if (view) view->touchesEnded(*touch);
}

void UIWindow::touchMoved(CGPoint p) {
    Strong<UIWindow> keep(this);
    Strong<UITouch> touch = activeTouch_;
    if (!touch || touch->windowLocation() == p) return;
    touch->setPreviousWindowLocation(touch->windowLocation());
    touch->setWindowLocation(p);
    touch->setPhase(UITouchPhase::Moved);
    Strong<UIView> view(touch->view());
    if (view) view->touchesMoved(*touch);
}

void UIWindow::sendTouch(CGPoint p, int tapCount) {
    touchDown(p, tapCount);
    touchUp(p, tapCount);
}

void UIWindow::sendDrag(CGPoint from, CGPoint to, int steps) {
    steps = std::max(steps, 1);
    touchDown(from, 1);
    for (int i = 1; i <= steps; ++i) {
        double k = static_cast<double>(i) / steps;
        touchMoved({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    touchUp(to, 1);
}

bool UIWindow::sendScroll(CGPoint p, double dy) {
    Strong<UIWindow> keep(this);
    auto hit = objc::send<Strong<UIView>>(this, "hitTest:withEvent:"_sel, p, static_cast<objc::Object*>(nullptr));
    for (UIView* v = hit.get(); v; v = v->superviewPtr()) {
        auto* scroll = objc::cast<UIScrollView>(static_cast<objc::Object*>(v));
        if (!scroll || !scroll->isScrollEnabled()) continue;
        objc::send(scroll, "scrollBy:"_sel, dy);
        return true;
    }
    return false;
}

Strong<UIView> UIWindow::firstResponder() { return firstResponder_.lock(); }

bool UIWindow::makeFirstResponder(UIView* view) {
    Strong<UIView> current = firstResponder_.lock();
    if (current.get() == view) return true;
    if (current && !objc::send<bool>(current, "resignFirstResponder"_sel)) return false;
    // Resigning may have made another view first responder; the newest asks last.
    firstResponder_.reset(view);
    return true;
}

void UIWindow::clearFirstResponder(UIView* view) {
    if (view && firstResponder_.get() == view) firstResponder_.reset();
}

void UIWindow::validateFirstResponder() {
    Strong<UIView> fr = firstResponder_.lock();
    if (fr && fr->window() != this) {
        Strong<UIWindow> keep(this);
        objc::send<bool>(fr, "resignFirstResponder"_sel);
        clearFirstResponder(fr.get());
        fr = nullptr;
    }
    if (!fr && UIKeyboard::keyboardInWindow(this)) UIKeyboard::hideInWindow(this);
}

bool UIWindow::sendText(std::string_view utf8) {
    validateFirstResponder();
    Strong<UIView> fr = firstResponder_.lock();
    if (!fr || utf8.empty()) return false;
    Strong<UIWindow> keep(this);
    objc::send(fr, "insertText:"_sel, NSString::string(utf8));
    return true;
}

void UIWindow::sendKey(const std::string& key) {
    if (key.empty()) return;
    validateFirstResponder();
    if (key == "Return" || key == "Backspace") {
        if (Strong<UIView> fr = firstResponder_.lock()) {
            Strong<UIWindow> keep(this);
            if (key == "Return") objc::send(fr, "insertText:"_sel, NSString::string("\n"));
            else objc::send(fr, "deleteBackward"_sel);
            return;
        }
    }
    if (!keyHandler_) return;
    Strong<UIWindow> keep(this);
    auto handler = keyHandler_;
    handler(key);
}

void UIWindow::runLoopPass() {
    if (!display_) return;
    Strong<UIWindow> keep(this);
    SDL_Event e;
    const double k = display_->scale;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            if (closeHandler_) closeHandler_();
            else NSRunLoop::mainRunLoop()->stop();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) touchDown({e.button.x / k, e.button.y / k}, e.button.clicks);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) touchUp({e.button.x / k, e.button.y / k}, e.button.clicks);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK) touchMoved({e.motion.x / k, e.motion.y / k});
            break;
        case SDL_MOUSEWHEEL: {
            double notches = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0) sendScroll({e.wheel.mouseX / k, e.wheel.mouseY / k}, -notches * kWheelStep);
            break;
        }
        case SDL_KEYDOWN: {
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            bool editing = firstResponder_.get() != nullptr;
            // While text is typed, printable keys arrive as text input instead.
            if (editing && (name.size() == 1 || name == "Space")) break;
            // Return and Backspace repeat while held, as keyboards do when typing.
            if (!e.key.repeat || (editing && (name == "Return" || name == "Backspace"))) sendKey(name);
            break;
        }
        case SDL_TEXTINPUT:
            sendText(e.text.text);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) uikit::setNeedsDisplay();
            break;
        default: break;
        }
    }
    if (!display_) return;
    bool wantText = firstResponder_.get() != nullptr;
    if (wantText != textInput_) {
        textInput_ = wantText;
        if (wantText) SDL_StartTextInput(); else SDL_StopTextInput();
    }
    bool due = uikit::displayGeneration() != drawnGeneration_ || uikit::hasRunningAnimations();
    if (!due || uikit::now() - lastPresent_ < kFrameInterval - 1e-4) return;
    auto t0 = std::chrono::steady_clock::now();
    renderFrame();
    if (frameObserver_) frameObserver_(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
