#include "AppSurfaceClient.h"

#include "Animation.h"
#include "platform/uikit/AppSurface.h"
#include "platform/uikit/ViewInspector.h"
#include "platform/uikit/UIWindow.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/UniqueFd.h"
#include "platform/graphics/Canvas.h"
#include "platform/objc/Encoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using objc::Strong;

namespace {
constexpr double kFrameInterval = 1.0 / 60;
// One-shot timers due this soon mean something is about to change.
constexpr double kIdleHorizon = 0.05;
} // namespace

AppSurfaceClient* AppSurfaceClient::shared() {
    static AppSurfaceClient* const client = []() -> AppSurfaceClient* {
        int fd = appsurface::descriptorFromEnvironment(appsurface::kSocketEnv);
        // The mapping outlives the memory's descriptor, which is needed only to make it.
        foundation::UniqueFd surface(appsurface::descriptorFromEnvironment(appsurface::kSurfaceEnv));
        if (fd < 0 || !surface) return nullptr;
        void* map = ::mmap(nullptr, appsurface::kSurfaceBytes, PROT_READ | PROT_WRITE, MAP_SHARED, surface.get(), 0);
        surface.reset();
        if (map == MAP_FAILED) return nullptr;
        // Programs this app starts do not inherit the connection.
        unsetenv(appsurface::kSocketEnv);
        unsetenv(appsurface::kSurfaceEnv);
        return new AppSurfaceClient(fd, static_cast<uint8_t*>(map));
    }();
    return client;
}

AppSurfaceClient::AppSurfaceClient(int socketFd, uint8_t* buffers) : fd_(socketFd), buffers_(buffers) {}

void AppSurfaceClient::attach() {
    if (attached_) return;
    attached_ = true;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->addFileDescriptor(fd_, [this] { readMessages(); });
    // SpringBoard learns at once when typed text starts or stops having somewhere to go.
    loop->addObserver([this] {
        if (UIWindow* window = UIWindow::keyWindow()) noteTyping(window);
    });
    // Frames only while something changes; at rest the loop sleeps until SpringBoard writes.
    displayLink_ = std::make_unique<uikit::DisplayLink>([this] { return commit(UIWindow::keyWindow()); }, kFrameInterval);
    uikit::setNeedsDisplay();
}

bool AppSurfaceClient::idle() const {
    // Something moves, or a change is not on the device yet.
    if (!displayLink_ || displayLink_->frameDue()) return false;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    return loop->nextOneShotDueTime() > loop->now() + kIdleHorizon;
}

bool AppSurfaceClient::commit(UIWindow* window) {
    if (!window) return false;
    int index = free_[0] ? 0 : free_[1] ? 1 : -1;
    // Both buffers may be on screen: the frame waits for a release.
    if (index < 0) return false;
    window->renderFrame();
    Canvas& c = window->canvas();
    int w = std::min(c.pixelWidth(), appsurface::kMaxWidth), h = std::min(c.pixelHeight(), appsurface::kMaxHeight);
    int stride = appsurface::kMaxWidth * 4;
    uint8_t* dst = buffers_ + appsurface::kBufferBytes * index;
    const uint8_t* src = c.pixels();
    for (int y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * stride, src + size_t(y) * c.stride(), size_t(w) * 4);
    appsurface::Header m;
    m.type = appsurface::Type::Frame;
    m.buffer = static_cast<uint32_t>(index);
    m.width = w;
    m.height = h;
    m.stride = stride;
    m.committedAt = appsurface::steadyNow();
    if (!appsurface::send(fd_, m, {}, true)) return false;
    free_[index] = false;
    ++frames_;
    return true;
}

// Drains everything waiting in one call; an empty queue ends the loop with closed still false.
void AppSurfaceClient::readMessages() {
    for (;;) {
        bool closed = false;
        std::optional<appsurface::Message> m = appsurface::receive(fd_, &closed);
        // SpringBoard is gone: so is the screen, and the app with it.
        if (closed) _exit(0);
        if (!m) return;
        handle(*m);
    }
}

// Whether the window has a first responder, that is typed text has somewhere to go.
bool AppSurfaceClient::takesText(UIWindow* window) {
    if (!window) return false;
    objc::Method* m = objc::class_lookupMethod(objc::object_getClass(window), objc::sel("firstResponder"));
    // The encoding must match before the message is sent, because the typed send reads the result
    // as an object reference. A firstResponder with another signature counts as no text input.
    if (!m || std::string_view(objc::method_getTypeEncoding(m)) != objc::Signature<Strong<objc::Object>>::view) return false;
    return objc::send<Strong<objc::Object>>(window, objc::sel("firstResponder")) != nullptr;
}

bool AppSurfaceClient::noteTyping(UIWindow* window) {
    int typing = textHandler_ || takesText(window) ? 1 : 0;
    if (typing == typingSent_) return typing;
    appsurface::Header h;
    h.type = appsurface::Type::Typing;
    if (appsurface::send(fd_, h, typing ? "1" : "0", true)) typingSent_ = typing;
    return typing;
}

void AppSurfaceClient::handle(const appsurface::Message& m) {
    using appsurface::Type;
    Strong<UIWindow> window(UIWindow::keyWindow());
    const appsurface::Header& h = m.header;
    CGPoint p{h.x, h.y};
    double windowX = 0, windowY = 0;
    if (window) {
        CGRect f = window->frame();
        windowX = f.origin.x;
        windowY = f.origin.y;
        p = {h.x - f.origin.x, h.y - f.origin.y};
    }
    switch (h.type) {
    case Type::Release:
        if (h.buffer < 2) free_[h.buffer] = true;
        break;
    case Type::TouchDown:
        if (window) window->touchDown(p, std::max(1, h.tapCount));
        break;
    case Type::TouchMoved:
        if (window) window->touchMoved(p);
        break;
    case Type::TouchUp:
        if (window) window->touchUp(p, std::max(1, h.tapCount));
        break;
    case Type::Key:
        if (window) window->sendKey(m.payload);
        break;
    case Type::Text:
        if (textHandler_) {
            auto handler = textHandler_;
            handler(m.payload);
        } else if (window) {
            window->sendText(m.payload);
        }
        break;
    case Type::Query: {
        // An answer reflects the input before it, typing state included.
        bool typing = noteTyping(window.get());
        std::string answer;
        if (m.payload == "ui") answer = uikit::inspectWindowJSON(window.get());
        else if (m.payload == "idle") answer.assign(1, idle() ? '1' : '0');
        else if (m.payload == "typing") answer.assign(1, typing ? '1' : '0');
        else if (m.payload.rfind("hit ", 0) == 0) {
            // "hit X Y", screen points: the view a touch there reaches.
            double x = 0, y = 0;
            if (std::sscanf(m.payload.c_str() + 4, "%lf %lf", &x, &y) == 2)
                answer = uikit::hitJSON(window.get(), {x - windowX, y - windowY});
            else answer = "null";
        }
        appsurface::sendReply(fd_, h.serial, answer);
        break;
    }
    default:
        break;
    }
}
