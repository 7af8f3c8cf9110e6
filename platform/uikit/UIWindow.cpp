#include "UIWindow.h"

#include "Animation.h"
#include "AppSurfaceClient.h"
#include "Damage.h"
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
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using objc::Strong;
using objc::operator""_sel;

namespace {
UIWindow::DisplayMode g_mode = UIWindow::DisplayMode::Offscreen;
double g_windowScale = 0;
// Not an owning reference: the destructor clears it, so keyWindow() gives null once the key window
// is gone.
UIWindow* g_keyWindow = nullptr;
constexpr double kFrameInterval = 1.0 / 60;

// A variable that is set but empty counts as no display.
bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
} // namespace

struct UIWindow::Display {
    SDL_Window* window = nullptr;     // the on-screen window, in points
    SDL_Renderer* renderer = nullptr; // presents the texture
    SDL_Texture* texture = nullptr;   // the canvas's pixels
    int textureWidth = 0;             // pixels
    int textureHeight = 0;            // pixels
    double scale = 1;                 // window pixels a point: mouse positions are divided by it
    Strong<NSTimer> pump;             // wakes the run loop to pump events
    uint64_t observer = 0;            // the run-loop observer's id
    ~Display() {
        // The timer and observer go first, so the run loop stops calling on behalf of a window
        // that is being torn down.
        if (pump) pump->invalidate();
        if (observer) NSRunLoop::mainRunLoop()->removeObserver(observer);
        // Children before parents: the texture belongs to the renderer and the renderer to the
        // window, so the reverse order would leave stale handles to destroy.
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
    b.function(
        "sendText:", +[](objc::Object* self, objc::SEL, objc::Object* text) {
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
    canvasFresh_ = true;
}

// The reference holds until a change of size makes ensureCanvas() replace the canvas, so it should
// not be kept across frames.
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

void UIWindow::addAnimationDamage(double t) {
    std::vector<std::pair<objc::Weak<UIView>, CGRect>> now;
    uikit::forEachAnimatingLayer([&](CALayer* layer) {
        UIView* v = layer->owner() ? uikit::damagedView(layer->owner()) : nullptr;
        if (!v || uikit::windowOf(v) != this) return;
        CGRect at = uikit::drawnExtentInWindow(v, t);
        damage_.add(at);
        now.emplace_back(objc::Weak<UIView>(v), at);
    });
    // Where they were at the last frame, those that have stopped since included.
    for (const auto& [view, was] : animated_) {
        damage_.add(was);
        if (UIView* v = view.get(); v && uikit::windowOf(v) == this) damage_.add(uikit::drawnExtentInWindow(v, t));
    }
    animated_ = std::move(now);
}

namespace {
// The radius that marks a view that makes a frame it is in draw whole.
constexpr double kWholeFrame = -2;
// Backdrops of the visible tree under view, and views that draw only whole: each with its
// bounds in window points and how far around them it reads.
void findBackdrops(UIView* view, double t, std::vector<std::pair<CGRect, double>>& out) {
    CALayer* layer = view->layerPtr();
    if (layer->isHidden() || (layer->hasAnimations() ? layer->presentation(t).opacity : layer->opacityValue()) < 0.01) return;
    double radius = view->blurRadiusBeneath();
    // A picture drawn scaled comes out exactly only in a frame drawn whole: its filter's
    // rounding depends on where drawing starts.
    if (radius < 0 && view->drawsOnlyWhole()) radius = kWholeFrame;
    if (radius < 0 && view->needsWholeFrame()) radius = kWholeFrame;
    if (radius >= 0 || radius == kWholeFrame) out.emplace_back(uikit::rectInWindow(view, view->bounds(), t), radius);
    for (const auto& sub : view->subviews()) findBackdrops(sub.get(), t, out);
}

// PARLUME_CHECK_DAMAGE=1 checks; =abort also ends the process at a difference (for whole suites).
const char* checkSetting() {
    const char* e = std::getenv("PARLUME_CHECK_DAMAGE");
    return e ? e : "";
}
bool g_checkDamage = std::string(checkSetting()) == "1" || std::string(checkSetting()) == "abort";
bool g_abortOnMismatch = std::string(checkSetting()) == "abort";
UIWindow::DamageCounts g_damageCounts;
} // namespace

void UIWindow::setDamageChecking(bool on) { g_checkDamage = on; }
UIWindow::DamageCounts UIWindow::damageCounts() { return g_damageCounts; }

void UIWindow::addBackdropDamage(double t) {
    std::vector<std::pair<CGRect, double>> backdrops;
    findBackdrops(this, t, backdrops);
    // Each backdrop joins once; the damage only grows, so this ends.
    std::vector<bool> joined(backdrops.size(), false);
    for (bool grew = true; grew && damage_.any;) {
        grew = false;
        for (size_t i = 0; i < backdrops.size(); ++i) {
            const auto& [rect, radius] = backdrops[i];
            if (radius == kWholeFrame) {
                if (!uikit::rectsIntersect(rect, damage_.rect)) continue;
                damage_.full = true;
                return;
            }
            double m = radius + 1;
            CGRect sampled{{rect.origin.x - m, rect.origin.y - m}, {rect.size.width + 2 * m, rect.size.height + 2 * m}};
            if (joined[i] || !uikit::rectsIntersect(sampled, damage_.rect)) continue;
            joined[i] = true;
            damage_.add(sampled);
            grew = true;
        }
    }
}

void UIWindow::renderFrame() {
    Strong<UIWindow> keep(this);
    validateFirstResponder();
    objc::send(this, "layoutIfNeeded"_sel);
    ensureCanvas();
    drawnGeneration_ = uikit::displayGeneration();
    Canvas& c = *canvas_;
    double t = uikit::now();
    if (canvasFresh_ || everythingSeen_ != uikit::everythingDamagedCount()) damage_.full = true;
    canvasFresh_ = false;
    everythingSeen_ = uikit::everythingDamagedCount();
    // Views changed since the last frame: where they are now (where they were is in already).
    for (const objc::Weak<UIView>& view : changed_)
        if (UIView* v = view.get(); v && !damage_.full && uikit::windowOf(v) == this)
            damage_.add(uikit::drawnExtentInWindow(v, t));
    changed_.clear();
    addAnimationDamage(t);
    if (!damage_.full) addBackdropDamage(t);
    CGRect all{{0, 0}, {c.pixelWidth() / c.scale(), c.pixelHeight() / c.scale()}};
    // Damage over most of the window is a full frame, drawn straight into the canvas: a
    // canvas of the part, filled and copied, would cost more than the pixels it saves.
    if (!damage_.full && damage_.any) {
        CGRect r = damage_.rect;
        double w = std::min(r.maxX(), all.maxX()) - std::max(r.minX(), 0.0),
               h = std::min(r.maxY(), all.maxY()) - std::max(r.minY(), 0.0);
        damage_.full = w > 0 && h > 0 && w * h >= 0.5 * all.size.width * all.size.height;
    }
    if (damage_.full) {
        c.clear();
        c.fillRect(all, UIColor::blackColor().get());
        uikit::renderViewAt(this, c, t);
    } else if (damage_.any) {
        // Whole pixels, so that every pixel inside is drawn exactly as a full frame draws it.
        CGPoint o = bounds().origin;
        double k = c.scale();
        double x0 = std::max(0.0, std::floor((damage_.rect.minX() - o.x) * k)),
               y0 = std::max(0.0, std::floor((damage_.rect.minY() - o.y) * k));
        double x1 = std::min(double(c.pixelWidth()), std::ceil((damage_.rect.maxX() - o.x) * k));
        double y1 = std::min(double(c.pixelHeight()), std::ceil((damage_.rect.maxY() - o.y) * k));
        if (x1 > x0 && y1 > y0) {
            // Drawn on a canvas of just that part, moved by whole pixels and without a clip:
            // every pixel comes out exactly as in a full frame, then goes into place.
            Canvas part((x1 - x0) / k, (y1 - y0) / k, k);
            part.translate(-x0 / k, -y0 / k);
            part.fillRect(all, UIColor::blackColor().get());
            uikit::renderViewAt(this, part, t);
            c.copyFrom(part, static_cast<int>(x0), static_cast<int>(y0));
            ++g_damageCounts.partial;
            if (g_checkDamage) {
                Canvas whole(c.pixelWidth() / k, c.pixelHeight() / k, k);
                whole.fillRect(all, UIColor::blackColor().get());
                uikit::renderViewAt(this, whole, t);
                size_t row = static_cast<size_t>(c.pixelWidth()) * 4, differ = 0;
                int dx0 = INT_MAX, dy0 = INT_MAX, dx1 = -1, dy1 = -1; // where, in pixels
                for (int y = 0; y < c.pixelHeight(); ++y)
                    for (size_t i = 0; i < row; ++i) {
                        if (c.pixels()[size_t(y) * c.stride() + i] == whole.pixels()[size_t(y) * whole.stride() + i]) continue;
                        ++differ;
                        int x = static_cast<int>(i / 4);
                        dx0 = std::min(dx0, x);
                        dx1 = std::max(dx1, x);
                        dy0 = std::min(dy0, y);
                        dy1 = std::max(dy1, y);
                    }
                ++g_damageCounts.checked;
                if (differ) {
                    ++g_damageCounts.mismatched;
                    std::fprintf(stderr,
                                 "window: a frame drawn in part (points %g,%g %gx%g) differs from a full redraw in %zu bytes "
                                 "(pixels %d,%d to %d,%d)\n",
                                 damage_.rect.origin.x, damage_.rect.origin.y, damage_.rect.size.width, damage_.rect.size.height,
                                 differ, dx0, dy0, dx1, dy1);
                    if (g_abortOnMismatch) std::abort();
                }
            }
        }
    }
    damage_.clear();
    uikit::frameDrawn();
    lastPresent_ = t;
    if (!display_) return;
    Display& d = *display_;
    if (!d.texture || d.textureWidth != c.pixelWidth() || d.textureHeight != c.pixelHeight()) {
        if (d.texture) SDL_DestroyTexture(d.texture);
        d.texture =
            SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, c.pixelWidth(), c.pixelHeight());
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
    // Reads canvas_ directly, because canvas() could swap in an empty one if the size changed
    // while drawing.
    return canvas_->writePNG(hostPath);
}

void UIWindow::touchDown(CGPoint p, int tapCount) {
    Strong<UIWindow> keep(this);
    // Only one touch exists at a time, so a second press first ends the running one, at the new
    // point.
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
    // Cleared before the view is told, so a handler that starts a new touch does not find this one
    // still active.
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
    // A move to the same point is dropped, so views see only real changes of location.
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
        // From (0, 0) to (100, 40) in 4 steps, k runs 0.25, 0.5, 0.75, 1 and the first move lands
        // on (25, 10); the last one reaches the end point before the touch is lifted.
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
        // A scroll view with scrolling off passes the step on to the next one further out.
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

void UIWindow::keyDown(const std::string& name, bool repeat) {
    bool editing = firstResponder_.get() != nullptr;
    // While text is typed, printable keys arrive as text input instead.
    if (editing && (name.size() == 1 || name == "Space")) return;
    // Return and Backspace repeat while held, as keyboards do when typing.
    if (!repeat || (editing && (name == "Return" || name == "Backspace"))) sendKey(name);
}

void UIWindow::pressKeyboardKey(const std::string& name, bool repeat) {
    // Text input is on while there is a first responder, as the window's pass sets it.
    bool textInput = firstResponder_.get() != nullptr;
    Strong<UIWindow> keep(this);
    keyDown(name, repeat);
    if (!textInput) return;
    if (name.size() == 1) sendText(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])))));
    else if (name == "Space") sendText(" ");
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
        case SDL_KEYDOWN:
            keyDown(SDL_GetKeyName(e.key.keysym.sym), e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT:
            sendText(e.text.text);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) uikit::setNeedsDisplay();
            break;
        default:
            break;
        }
    }
    if (!display_) return;
    bool wantText = firstResponder_.get() != nullptr;
    if (wantText != textInput_) {
        textInput_ = wantText;
        if (wantText) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    bool due = uikit::displayGeneration() != drawnGeneration_ || uikit::hasRunningAnimations();
    if (!due || uikit::now() - lastPresent_ < kFrameInterval - 1e-4) return;
    auto t0 = std::chrono::steady_clock::now();
    renderFrame();
    if (frameObserver_) frameObserver_(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
