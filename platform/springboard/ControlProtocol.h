#pragma once
// The line protocol of a device's control socket.
//
// A request is one line of at most kMaxRequestBytes bytes, newline included:
// a command word and its fields separated by single spaces. Inside a field every
// byte outside '!'..'~' (and '%') is written as %XX; the whole field "-" stands
// for an absent value and "~" for an empty one. Decoded fields are UTF-8 without
// NUL. A reply is one line: "ok" and its fields, or "error" and one message field.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sbcontrol {

inline constexpr size_t kMaxRequestBytes = 4096;
// Room for the longest view tree an app may answer (RunningApps::kMaxAnswerBytes) once encoded.
inline constexpr size_t kMaxReplyBytes = size_t(64) << 20;
// The socket's device path.
inline constexpr const char* kSocketPath = "/var/run/springboard.sock";

enum class Command {
    Ping,               // ping                        -> ok PID
    Status,             // status                      -> ok key=value ...
    Post,               // post SECTION TITLE MESSAGE  -> ok BULLETIN-ID
    Lock,               // lock
    Unlock,             // unlock
    NotificationCenter, // nc open|close
    Scroll,             // scroll DY                   (points, finite, |DY| <= 100000)
    Screenshot,         // screenshot /ABSOLUTE/FILE.png
    Clear,              // clear                       (removes every bulletin)
    Dismiss,            // dismiss                     (the banner on screen leaves now)
    Tap,                // tap X Y COUNT               (a touch at X, Y in screen points; COUNT 1..10 taps in a row)
    Drag,               // drag X1 Y1 X2 Y2            (a finger from X1, Y1 to X2, Y2, in even steps)
    Launch,             // launch BUNDLE-ID             -> ok PID  (starts the app or brings it to the front)
    Home,               // home                         (the front app goes to the back, still running)
    Type,               // type TEXT                    (to the front app's first responder)
    Key,                // key return|backspace|escape|home
    Ui,                 // ui                           -> ok JSON (the front process's view tree)
    Hit,                // hit X Y                      -> ok JSON (the view a touch at X, Y reaches, and whose it is)
    Press,              // press KEY                    (a key of the window's keyboard: one character as named
                        //                               on its cap, "Space", "Return", "Backspace" or "Escape")
};

// A field that may be absent, as bulletins' texts may be.
using Field = std::optional<std::string>;

struct Request {
    Command command = Command::Ping; // what to do
    std::vector<Field> fields;       // its decoded fields, checked for count
    double number = 0;               // the value of scroll
    std::vector<double> numbers;     // tap: x, y, count; drag: x1, y1, x2, y2 (|value| <= 100000)
    bool flag = false;               // nc: true for open
};

struct ParseResult {
    std::optional<Request> request; // set when the line is well formed
    std::string error;              // why not, otherwise
};

// Parses one request line, with or without its final newline.
ParseResult parseRequest(std::string_view line);

// One field, encoded.
std::string encodeField(const Field& f);
// Decodes one encoded field; nullopt-of-optional when malformed.
std::optional<Field> decodeField(std::string_view token);
// "word field field ...", without the newline.
std::string formatLine(std::string_view word, const std::vector<Field>& fields);

struct Reply {
    bool ok = false;           // "ok" or "error"
    std::vector<Field> fields; // the decoded fields
};
// Parses a reply line; nullopt when malformed.
std::optional<Reply> parseReply(std::string_view line);

// Client side: sends one request line and waits for its reply line.
// Returns nullopt when the socket cannot be reached or the peer goes away.
std::optional<std::string> roundTrip(const std::string& socketPath, const std::string& requestLine, double timeoutSeconds);

// roundTrip, tried again for up to retrySeconds while the server answers "busy"
// (it turned the connection away to make room); the last reply otherwise.
std::optional<std::string> roundTripRetryingBusy(const std::string& socketPath, const std::string& requestLine,
                                                 double timeoutSeconds, double retrySeconds = 2);

// Server side: a listening socket at path (stale file replaced, mode 0600),
// non-blocking; -1 on failure with errno set.
int listenAt(const std::string& socketPath);

} // namespace sbcontrol
