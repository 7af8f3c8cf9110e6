#pragma once
// The app's side of the device's screen: present when SpringBoard launched this process
// (the descriptors of AppSurface.h are in the environment). The key window's frames go
// into the shared buffers instead of a window of their own, and the touches, keys and
// text SpringBoard forwards reach the key window through its ordinary entry points.
#include "platform/uikit/AppSurface.h"
#include "platform/uikit/DisplayLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class UIWindow;

class AppSurfaceClient {
public:
    // The process's connection, made on first use; null when SpringBoard did not launch it.
    static AppSurfaceClient* shared();

    // Starts showing the key window on the device (once; called by makeKeyAndVisible).
    void attach();
    // Where text typed from the device goes instead of the key window's first responder
    // (UIWindow::sendText), for programs without text fields of their own.
    void setTextHandler(std::function<void(std::string_view utf8)> handler) { textHandler_ = std::move(handler); }
    // Nothing moves, the last change is on the device, and no one-shot timer is due within 50 ms.
    bool idle() const;
    // Frames handed to SpringBoard so far.
    uint64_t framesCommitted() const { return frames_; }

    AppSurfaceClient(const AppSurfaceClient&) = delete;
    AppSurfaceClient& operator=(const AppSurfaceClient&) = delete;

private:
    AppSurfaceClient(int socketFd, uint8_t* buffers);
    // Draws the window into a free buffer and hands it over; false when none is free.
    bool commit(UIWindow* window);
    void readMessages();
    void handle(const appsurface::Message& m);
    static bool takesText(UIWindow* window);
    // Tells SpringBoard when the key window starts or stops taking typed text; whether it takes it.
    bool noteTyping(UIWindow* window);

    int fd_ = -1;                                       // the socket to SpringBoard
    uint8_t* buffers_ = nullptr;                        // the shared frame buffers
    bool free_[2] = {true, true};                       // buffers SpringBoard has released
    uint64_t frames_ = 0;                               // frames sent
    bool attached_ = false;                             // the socket is watched and frames are drawn
    int typingSent_ = -1;                               // the Typing state SpringBoard has, -1 before the first
    std::unique_ptr<uikit::DisplayLink> displayLink_;   // draws while something changes
    std::function<void(std::string_view)> textHandler_; // see setTextHandler()
};
