#pragma once
// Shows the front app's latest frame on SpringBoard's screen: the frame's pixels scaled
// into this view (full screen once open, the icon's square while opening), white until
// the app's first frame, with SpringBoard's status bar over it.
#include "platform/uikit/UIView.h"

#include <chrono>
#include <functional>
#include <string>
#include <cstdint>
#include <vector>

class NSString;
class UILabel;

class AppHostView : public UIView {
    OBJC_CLASS_DECLARE(AppHostView)
public:
    AppHostView() = default;
    // The pixels to show from now on (premultiplied ARGB32, read at each draw) and when the
    // app committed them (steady clock); null pixels show white.
    void setFrameSource(const uint8_t* pixels, int width, int height, int stride,
                        std::chrono::steady_clock::time_point committedAt);
    void clearFrameSource();
    // The status bar's time.
    void updateClock();
    // Hides the status bar's time (while a banner covers the status bar).
    void setStatusBarHidden(bool hidden);

    // Typing on the device's own keyboard while the app is in front: this view is then
    // SpringBoard's first responder, and hands "insertText:" and "deleteBackward" on.
    void setTextHandler(std::function<void(const std::string& utf8)> fn) { textHandler_ = std::move(fn); }
    void setBackspaceHandler(std::function<void()> fn) { backspaceHandler_ = std::move(fn); }
    void insertText(NSString* text);
    void deleteBackward();
    // "resignFirstResponder": always lets go.
    bool resignFirstResponder() { return true; }

    void draw(Canvas& canvas) override;
    bool needsWholeFrame() override;
    bool drawsOpaquely() override;
    void layoutSubviews();

    // Commit-to-screen delays of the latest frames shown (at most kLatencySamples), seconds.
    const std::vector<double>& latencies() const { return latencies_; }
    static constexpr size_t kLatencySamples = 512;

private:
    const uint8_t* pixels_ = nullptr;                     // the frame shown, in the app's shared buffer
    int width_ = 0;                                       // its pixels
    int height_ = 0;                                      // its rows
    int stride_ = 0;                                      // bytes per row
    bool awaitingDraw_ = false;                           // a new frame not drawn yet
    std::chrono::steady_clock::time_point committedAt_;   // when the app committed it
    std::vector<double> latencies_;                       // ring of recent delays
    size_t nextLatency_ = 0;                              // ring position
    objc::Strong<UILabel> clock_;                         // the status bar's time
    bool statusBarHidden_ = false;                        // see setStatusBarHidden()
    std::function<void(const std::string&)> textHandler_; // see setTextHandler()
    std::function<void()> backspaceHandler_;              // see setBackspaceHandler()
};
