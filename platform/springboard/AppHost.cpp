#include "AppHost.h"

#include "AppHostView.h"
#include "HomeScreenView.h"
#include "InstalledApps.h"
#include "Screen.h"
#include "ScreenGestures.h"
#include "Wallpaper.h"

#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewInspector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using objc::operator""_sel;
using objc::Strong;

namespace {

// How long the front app has to begin an answer (and between its parts): ui falls back
// on SpringBoard's own tree after it.
constexpr double kAppAnswerSeconds = 0.8;
// What type and tap --text ask before they act may wait longer: nothing waits meanwhile
// but the command itself.
constexpr double kAppActionAnswerSeconds = 5;
// The home screen shows this many icons at most.
constexpr size_t kIcons = 24;

} // namespace

AppHost::TouchOwner AppHost::touchOwner(bool appInFront, CGPoint p) {
    if (!appInFront) return TouchOwner::None;
    if (p.y < Screen::kStatusBarHeight) return TouchOwner::System;
    if (p.y >= Screen::kHeight - kBottomEdge) return TouchOwner::BottomEdge;
    return TouchOwner::App;
}

AppHost::AppHost(Screen& screen, InstalledApps& apps) : screen_(screen), apps_(apps) {}
AppHost::~AppHost() = default;

void AppHost::build() {
    RunningApps::removeStaleFiles();
    AppHostView* view = screen_.appView();
    view->setTouchHandler([this](UITouch& t, UITouchPhase p) { onAppTouch(t, p); });
    view->setTextHandler([this](const std::string& text) { typeText(text); });
    view->setBackspaceHandler([this] { pressKey("backspace"); });
    running_.setOnFrame([this](RunningApp& a) { onAppFrame(a); });
    running_.setOnExit([this](const std::string& id) { onAppExit(id); });
    running_.setOnTyping([this](RunningApp& a) {
        if (a.identifier == front_) updateKeyboardOwner();
    });
}

void AppHost::terminateAll() {
    running_.setOnExit({});
    running_.setOnFrame({});
    running_.terminateAll();
}

std::string AppHost::frontApp() const { return screen_.locked() || screen_.notificationCenterOpen() ? std::string() : front_; }

void AppHost::noteCoverChanged() {
    ++appInputs_;
    updateKeyboardOwner();
}

std::string AppHost::launch(const std::string& identifier) {
    const InstalledApp* app = apps_.find(identifier);
    if (!app) {
        // Installed since SpringBoard started: the home screen learns of it now.
        apps_.reload();
        screen_.home()->setApps(apps_.apps(), makeWallpaper(Screen::kWidth, Screen::kHeight, 2));
        app = apps_.find(identifier);
    }
    if (!app) return sbcontrol::formatLine("error", {"no app " + identifier + " is installed"});
    if (app->executable.empty()) return sbcontrol::formatLine("error", {identifier + " has no program to run"});
    std::string error;
    if (!running_.find(identifier)) {
        launch_.launching = identifier;
        launch_.at = std::chrono::steady_clock::now();
        launch_.latency = -1;
    }
    if (!running_.launch(*app, &error)) return sbcontrol::formatLine("error", {error});
    RunningApp* running = running_.find(identifier);
    if (!running) return sbcontrol::formatLine("error", {identifier + " ended at once"});
    pid_t pid = running->pid;
    show(identifier);
    return sbcontrol::formatLine("ok", {std::to_string(pid)});
}

void AppHost::show(const std::string& identifier) {
    RunningApp* app = running_.find(identifier);
    if (!app) return;
    AppHostView* view = screen_.appView();
    bool already = front_ == identifier && !view->isHidden();
    front_ = identifier;
    ++appInputs_;
    updateKeyboardOwner();
    if (app->shown >= 0) onAppFrame(*app);
    else view->clearFrameSource();
    if (already) return;
    CGRect from = CGRectMake(Screen::kWidth / 2, Screen::kHeight / 2, 0, 0);
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < kIcons; ++i)
        if (apps[i].identifier == identifier) from = HomeScreenView::iconFrame(i);
    UIView::performWithoutAnimation([&] {
        view->setFrame(from);
        view->setHidden(false);
    });
    // The app grows out of its icon.
    UIView::animateWithDuration(
        0.3, [this] { screen_.appView()->setFrame(CGRectMake(0, 0, Screen::kWidth, Screen::kHeight)); }, {}, 0,
        UIViewAnimationCurve::EaseOut);
}

void AppHost::goHome() {
    if (front_.empty()) return;
    std::string was = front_;
    front_.clear();
    ++appInputs_;
    touch_.owner = TouchOwner::None;
    updateKeyboardOwner();
    CGRect to = CGRectMake(Screen::kWidth / 2, Screen::kHeight / 2, 0, 0);
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < kIcons; ++i)
        if (apps[i].identifier == was) to = HomeScreenView::iconFrame(i);
    AppHostView* view = screen_.appView();
    objc::Weak<AppHostView> weak(view);
    UIView::animateWithDuration(
        0.25, [this, to] { screen_.appView()->setFrame(to); },
        [this, weak](bool) {
            if (front_.empty() && weak.get()) weak.get()->setHidden(true);
        },
        0, UIViewAnimationCurve::EaseIn);
}

void AppHost::onAppFrame(RunningApp& app) {
    if (app.identifier != front_ || app.shown < 0) return;
    auto committed = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(app.committedAt)));
    screen_.appView()->setFrameSource(app.buffers + appsurface::kBufferBytes * static_cast<size_t>(app.shown), app.width,
                                      app.height, app.stride, committed);
    screen_.drawAppFrameSoon();
    if (launch_.launching == app.identifier) {
        launch_.latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - launch_.at).count();
        launch_.launching.clear();
    }
}

void AppHost::onAppExit(const std::string& identifier) {
    if (front_ != identifier) return;
    // An app that ends takes the screen back to the home screen at once.
    front_.clear();
    ++appInputs_;
    touch_.owner = TouchOwner::None;
    updateKeyboardOwner();
    AppHostView* view = screen_.appView();
    view->clearFrameSource();
    UIView::performWithoutAnimation([view] { view->setHidden(true); });
    uikit::setNeedsDisplay();
}

void AppHost::onAppTouch(UITouch& touch, UITouchPhase phase) {
    CGPoint p = touch.windowLocation();
    auto forward = [&](appsurface::Type type, CGPoint at) {
        appsurface::Header h;
        h.type = type;
        h.x = at.x;
        h.y = at.y;
        h.tapCount = static_cast<int32_t>(touch.tapCount());
        sendToApp(h);
    };
    if (phase == UITouchPhase::Began) {
        touch_.start = p;
        touch_.wentHome = false;
        touch_.owner = touchOwner(!front_.empty(), p);
    }
    bool ends = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
    switch (touch_.owner) {
    case TouchOwner::None:
        break;
    // The status bar is SpringBoard's: a pull from there opens Notification Centre over the app.
    case TouchOwner::System:
        if (systemTouch_) systemTouch_(touch, phase);
        break;
    case TouchOwner::BottomEdge:
        if (!touch_.wentHome && touch_.start.y - p.y >= kHomeSwipe) {
            touch_.wentHome = true;
            goHome();
        } else if (ends && !touch_.wentHome) {
            // A tap on the bottom strip is still the app's.
            forward(appsurface::Type::TouchDown, touch_.start);
            forward(appsurface::Type::TouchUp, touch_.start);
        }
        break;
    case TouchOwner::App:
        forward(phase == UITouchPhase::Began   ? appsurface::Type::TouchDown
                : phase == UITouchPhase::Moved ? appsurface::Type::TouchMoved
                                               : appsurface::Type::TouchUp,
                p);
        break;
    }
    if (ends) touch_.owner = TouchOwner::None;
}

bool AppHost::onIconTap(UITouch& touch, UITouchPhase phase) {
    CGPoint p = touch.windowLocation();
    if (phase == UITouchPhase::Began) iconTouchStart_ = p;
    if (phase != UITouchPhase::Ended || screen_.locked() || screen_.notificationCenterOpen() || !front_.empty()) return false;
    if (std::hypot(p.x - iconTouchStart_.x, p.y - iconTouchStart_.y) > ScreenGestures::kTapSlop) return false;
    const auto& apps = apps_.apps();
    for (size_t i = 0; i < apps.size() && i < kIcons; ++i) {
        // The icon or its name below it; icon-only bundles do nothing when tapped.
        CGRect f = HomeScreenView::iconFrame(i);
        CGRect withName = CGRectMake(f.origin.x - 8, f.origin.y, f.size.width + 16, f.size.height + 20);
        if (!withName.contains(p) || apps[i].executable.empty()) continue;
        std::string reply = launch(apps[i].identifier);
        if (reply.rfind("error", 0) == 0) std::fprintf(stderr, "SpringBoard: %s\n", reply.c_str());
        return false;
    }
    return false;
}

bool AppHost::onKey(const std::string& key) {
    // Keys come here only while no text input of the app is first responder (typed
    // letters go to the app as text then): H is the Home button, L locks.
    if (key == "H") {
        goHome();
        return true;
    }
    if (frontApp().empty() || key == "L") return false;
    appsurface::Header h;
    h.type = appsurface::Type::Key;
    sendToApp(h, key);
    return true;
}

void AppHost::updateKeyboardOwner() {
    std::string app = frontApp();
    RunningApp* a = app.empty() ? nullptr : running_.find(app);
    if (a && a->typing) screen_.window()->makeFirstResponder(screen_.appView());
    else screen_.window()->clearFirstResponder(screen_.appView());
}

bool AppHost::sendToApp(const appsurface::Header& header, std::string_view payload) {
    std::string app = frontApp();
    if (app.empty()) return false;
    ++appInputs_;
    return running_.send(app, header, payload);
}

bool AppHost::appIdle() const {
    std::string app = frontApp();
    bool known = idle_.answeredBy == app && idle_.answeredFor == appInputs_;
    // Asked again at every look, so that the next look sees the app as it is then.
    if (!idle_.asked) {
        idle_.asked = true;
        uint64_t asked = appInputs_;
        running_.ask(app, "idle", kAppAnswerSeconds, [this, app, asked](const AppAnswer& a) {
            idle_.asked = false;
            idle_.answeredBy = app;
            idle_.answeredFor = asked;
            idle_.saidIdle = a.status == AppAnswer::Status::Answered && a.text == "1";
        });
    }
    return known && idle_.saidIdle;
}

std::string AppHost::typeText(const std::string& text) {
    if (frontApp().empty()) return sbcontrol::formatLine("error", {std::string("no app is in front")});
    std::string error = sendTextToApp(text);
    return error.empty() ? "ok" : error;
}

std::string AppHost::sendTextToApp(const std::string& text) {
    std::string app = frontApp();
    appsurface::Header h;
    h.type = appsurface::Type::Text;
    for (std::string_view rest = text; !rest.empty();) {
        // Parts end on whole UTF-8 sequences.
        size_t n = std::min(rest.size(), appsurface::kMaxPayload);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
        if (!sendToApp(h, rest.substr(0, n))) return sbcontrol::formatLine("error", {app + " does not take input"});
        rest.remove_prefix(n);
    }
    return {};
}

std::string AppHost::pressKey(const std::string& key) {
    if (key == "home") {
        goHome();
        return "ok";
    }
    std::string name = key == "return" ? "Return" : key == "backspace" ? "Backspace" : "Escape";
    std::string app = frontApp();
    if (app.empty()) {
        screen_.window()->sendKey(name);
        return "ok";
    }
    appsurface::Header h;
    h.type = appsurface::Type::Key;
    if (!sendToApp(h, name)) return sbcontrol::formatLine("error", {app + " does not take input"});
    return "ok";
}

bool AppHost::answerLater(const sbcontrol::Request& r, const ControlServer::Responder& respond) {
    std::string app = frontApp();
    if (app.empty()) return false;
    using sbcontrol::Command;
    if (r.command == Command::Ui) {
        running_.ask(app, "ui", kAppAnswerSeconds, [this, app, respond](const AppAnswer& a) { respond(uiReply(app, a)); });
        return true;
    }
    if (r.command == Command::Hit) {
        // A touch reaches the app where its frame shows, but for the status bar above it.
        CGPoint p{r.numbers[0], r.numbers[1]};
        auto hit = objc::send<Strong<UIView>>(screen_.window(), "hitTest:withEvent:"_sel, p, static_cast<objc::Object*>(nullptr));
        if (hit.get() != screen_.appView() || p.y < Screen::kStatusBarHeight) return false;
        char question[96];
        std::snprintf(question, sizeof question, "hit %.17g %.17g", p.x, p.y);
        running_.ask(app, question, kAppActionAnswerSeconds, [app, respond](const AppAnswer& a) {
            if (a.status != AppAnswer::Status::Answered)
                return respond(sbcontrol::formatLine("error", {app + " does not answer"}));
            respond(sbcontrol::formatLine("ok", {"{\"process\": " + uikit::jsonString(app) + ", \"view\": " + a.text + "}"}));
        });
        return true;
    }
    if (r.command == Command::Type) {
        // Asked first, after the input before it: text goes only where a text input takes it.
        std::string text = *r.fields[0];
        running_.ask(app, "typing", kAppActionAnswerSeconds, [this, app, text, respond](const AppAnswer& a) {
            using Status = AppAnswer::Status;
            auto fail = [&](const std::string& why) { respond(sbcontrol::formatLine("error", {why})); };
            if (a.status == Status::Gone || frontApp() != app) return fail(app + " is no longer in front");
            if (a.status != Status::Answered) return fail(app + " does not answer");
            if (a.text != "1")
                return fail("nothing in " + app + " takes typed text (no text field or text view is first responder)");
            std::string error = sendTextToApp(text);
            respond(error.empty() ? std::string("ok") : error);
        });
        return true;
    }
    return false;
}

std::string AppHost::uiReply(const std::string& app, const AppAnswer& a) {
    using Status = AppAnswer::Status;
    if (a.status == Status::TooLarge)
        return sbcontrol::formatLine("error", {"the view tree of " + app + " passes " +
                                               std::to_string(RunningApps::kMaxAnswerBytes >> 20) +
                                               " MiB, the most ui takes from an app"});
    if (a.status == Status::Answered)
        return sbcontrol::formatLine("ok", {"{\"front\": " + uikit::jsonString(app) + ", \"unanswered\": null, " + a.text + "}"});
    // The app did not answer in time (or ended meanwhile): SpringBoard's own tree, saying so.
    std::string front = frontApp();
    std::string note = a.status == Status::NoAnswer ? uikit::jsonString(app) : std::string("null");
    return sbcontrol::formatLine("ok", {"{\"front\": " + uikit::jsonString(front.empty() ? std::string("SpringBoard") : front) +
                                        ", \"unanswered\": " + note + ", " + uikit::inspectWindowJSON(screen_.window()) + "}"});
}

std::string AppHost::inspect() {
    return sbcontrol::formatLine(
        "ok", {"{\"front\": \"SpringBoard\", \"unanswered\": null, " + uikit::inspectWindowJSON(screen_.window()) + "}"});
}

AppFigures AppHost::figures() const {
    AppFigures f;
    f.front = frontApp();
    f.apps = running_.count();
    f.latencies = screen_.appView() ? screen_.appView()->latencies() : std::vector<double>();
    f.launchLatency = launch_.latency;
    return f;
}
