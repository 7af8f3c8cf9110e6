#pragma once
// How an app's window reaches the device's screen: SpringBoard starts the app with two
// descriptors it made, named by environment variables: a Unix socket pair end
// (SOCK_SEQPACKET, so each message arrives whole) and shared memory (a sealed memfd whose
// size cannot change) of two frame buffers, each able to hold a full screen. The app draws into a buffer SpringBoard has
// released, then sends Frame naming it; SpringBoard shows that buffer from then on and
// releases the one it showed before. A buffer is never written while it can be on
// screen, so a frame is never seen half drawn, whatever its size.
//
// SpringBoard sends the app touches, keys and text, and queries (the view tree, whether
// the app is idle) that the app answers with Reply messages of the same serial.
// SpringBoard never waits for an app: every query has a deadline, and an app that
// floods the socket is read a bounded number of messages per turn of SpringBoard's loop.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace appsurface {

// Environment variables of a launched app: descriptor numbers of the socket and the buffers.
inline constexpr const char* kSocketEnv = "PARLUME_APP_SOCKET";
inline constexpr const char* kSurfaceEnv = "PARLUME_APP_SURFACE";

// A buffer holds up to the screen's pixels (320 x 568 points at scale 2), 4 bytes each.
inline constexpr int kMaxWidth = 640;
inline constexpr int kMaxHeight = 1136;
inline constexpr size_t kBufferBytes = size_t(kMaxWidth) * kMaxHeight * 4;
inline constexpr int kBufferCount = 2;
inline constexpr size_t kSurfaceBytes = kBufferBytes * kBufferCount;
// Largest payload of one message; longer replies come in parts.
inline constexpr size_t kMaxPayload = 48 * 1024;

enum class Type : uint32_t {
    Frame = 1,  // app: buffer `buffer` holds a frame of width x height pixels, rows of stride bytes
    Release,    // SpringBoard: buffer `buffer` may be drawn into again
    TouchDown,  // SpringBoard: a finger at x, y (window points), tapCount
    TouchMoved, // SpringBoard: it moved to x, y
    TouchUp,    // SpringBoard: it lifted at x, y
    Key,        // SpringBoard: a key press; payload is its name ("Return", "Backspace", "Escape")
    Text,       // SpringBoard: text typed; payload is UTF-8
    Query,      // SpringBoard: payload "ui" (view tree), "idle", "typing" (it has a first responder)
                // or "hit X Y" (the view a touch at X, Y screen points reaches, see uikit::hitJSON);
                // answered with Reply of the same serial
    Reply,      // app: payload is part of the answer; `more` is set on every part but the last
    Typing,     // app: payload "1" while a text input of its key window is first responder, "0"
                // once none is; sent when it changes and before any Reply, so SpringBoard
                // never has to ask
};

struct Header {
    Type type = Type::Frame; // what the message is
    uint32_t buffer = 0;     // Frame, Release: which buffer
    int32_t width = 0;       // Frame: pixels
    int32_t height = 0;      // Frame: pixels
    int32_t stride = 0;      // Frame: bytes per row
    int32_t tapCount = 0;    // touches: taps in a row
    uint32_t more = 0;       // Reply: 1 when more parts follow
    uint32_t length = 0;     // payload bytes after the header
    double x = 0, y = 0;     // touches: window points
    uint64_t serial = 0;     // Query, Reply: pairs an answer with its question
    double committedAt = 0;  // Frame: steady-clock seconds when the app sent it
};

// Steady-clock seconds, the same clock in every process of the machine.
double steadyNow();

struct Message {
    Header header;       // the fixed part
    std::string payload; // text, key name or answer part
};

// Sends one message; with wait, blocks up to a second while the peer's queue is full.
// False when the peer is gone or (without wait) busy, or the payload is too long.
bool send(int fd, Header header, std::string_view payload = {}, bool wait = false);
// Sends a long answer as Reply parts of at most kMaxPayload bytes.
bool sendReply(int fd, uint64_t serial, std::string_view answer);
// One message from its bytes as they arrived (header, then exactly `length` payload
// bytes); nullopt when malformed.
std::optional<Message> decode(std::string_view bytes);
// Receives one message without blocking: nullopt when none is waiting; `closed` is set
// when the peer has gone (or sent something malformed, which ends the connection).
std::optional<Message> receive(int fd, bool* closed);

// The descriptor named by an environment variable, or -1.
int descriptorFromEnvironment(const char* name);

} // namespace appsurface
