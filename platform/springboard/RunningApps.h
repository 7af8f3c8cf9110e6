#pragma once
// The apps SpringBoard has started: one process each, with its socket and shared frame
// buffers (see platform/uikit/AppSurface.h). Apps end with SpringBoard: each is started
// so that the kernel kills it when SpringBoard goes, and an app that exits or crashes
// is reaped and forgotten without disturbing anything else.
//
// Nothing here waits for an app: queries are answered through a callback by a deadline,
// each turn of the loop reads at most kMessagesPerTurn messages of an app, and of the
// frames among them only the newest goes on screen. An app that floods or stalls slows
// only itself.
#include "platform/springboard/InstalledApps.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/UniqueFd.h"
#include "platform/uikit/AppSurface.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What became of a question to an app.
struct AppAnswer {
    enum class Status {
        Answered, // text is the whole answer
        NoAnswer, // the app did not begin to answer in time, or paused that long between parts
        TooLarge, // the answer passed RunningApps::kMaxAnswerBytes
        Gone,     // the app ended (or could not be asked)
    };
    Status status = Status::NoAnswer; // how it went
    std::string text;                 // the answer when Answered
};
using AnswerHandler = std::function<void(const AppAnswer&)>;

// A question sent to an app, waiting for its answer.
struct PendingQuery {
    uint64_t serial = 0; // pairs the Reply parts with the question
    std::string answer;  // the parts so far
    double timeout = 0;  // seconds allowed before the first part and between parts
    double deadline = 0; // run-loop time by which the next part must come
    AnswerHandler done;  // told once
};

struct RunningApp {
    std::string identifier;                // the bundle identifier
    pid_t pid = 0;                         // its process
    foundation::UniqueFd fd;               // SpringBoard's end of the socket
    const uint8_t* buffers = nullptr;      // the shared frame buffers, read-only here
    int shown = -1;                        // the buffer whose frame is on screen, -1 before the first
    int width = 0, height = 0, stride = 0; // that frame's pixels and row bytes
    double committedAt = 0;                // when the app committed it (steady clock)
    uint64_t frames = 0;                   // frames received
    bool typing = false;                   // a text input of the app is first responder (the app says when it changes)
    unsigned releases = 0;                 // buffers (a bit each) to hand back whose Release did not fit the socket yet
    std::vector<PendingQuery> queries;     // questions not answered yet, oldest first
};

class RunningApps {
public:
    RunningApps() = default;
    ~RunningApps();
    RunningApps(const RunningApps&) = delete;
    RunningApps& operator=(const RunningApps&) = delete;

    // Messages read from one app in one turn of the loop; the rest wait for the next turn.
    static constexpr int kMessagesPerTurn = 64;
    // The longest answer taken from an app (a view tree of some 60,000 views).
    static constexpr size_t kMaxAnswerBytes = 16u << 20;

    // Runs when an app's newest frame of a turn goes on screen, when its typing state
    // changes, and when one ends (after which it is gone).
    void setOnFrame(std::function<void(RunningApp&)> fn) { onFrame_ = std::move(fn); }
    void setOnTyping(std::function<void(RunningApp&)> fn) { onTyping_ = std::move(fn); }
    void setOnExit(std::function<void(const std::string& identifier)> fn) { onExit_ = std::move(fn); }

    // Starts the app's executable; false with a message. Its pid goes to
    // /var/run/apps/<identifier>.pid, its log to /var/log/<identifier>.log.
    bool launch(const InstalledApp& app, std::string* error);
    RunningApp* find(const std::string& identifier);
    size_t count() const { return apps_.size(); }

    // Sends an input message; false when the app is gone or its queue is full.
    bool send(const std::string& identifier, const appsurface::Header& header, std::string_view payload = {});
    // Asks the app without waiting: done runs once, later on the main loop, with the
    // answer or why there is none (see AppAnswer). The app has timeout seconds to begin
    // answering and as long between the parts of a long answer.
    void ask(const std::string& identifier, std::string_view question, double timeout, AnswerHandler done);

    // Ends every app at once (SpringBoard is going).
    void terminateAll();
    // Removes what apps of an earlier SpringBoard left in /var/run/apps.
    static void removeStaleFiles();

private:
    using Finished = std::vector<std::pair<AnswerHandler, AppAnswer>>;
    // One message from the app: a frame marks its buffer in *named; answers that
    // complete go to *finished, to be told once the app's state is settled.
    void take(RunningApp& app, const appsurface::Message& m, unsigned* named, Finished* finished);
    void readApp(const std::string& identifier);
    void end(const std::string& identifier);
    // Sends the Releases still owed to the app, as far as its socket takes them.
    static void flushReleases(RunningApp& app);
    // Ends questions past their deadline and retries owed Releases; keeps its timer while needed.
    void sweep();
    void keepSweeping();
    static void tell(Finished& finished);

    std::map<std::string, RunningApp> apps_;         // by identifier
    uint64_t nextSerial_ = 1;                        // for the next query
    std::function<void(RunningApp&)> onFrame_;       // see setOnFrame()
    std::function<void(RunningApp&)> onTyping_;      // see setOnTyping()
    objc::Strong<NSTimer> sweeper_;                  // runs sweep() while questions or Releases wait
    std::function<void(const std::string&)> onExit_; // see setOnExit()
};
