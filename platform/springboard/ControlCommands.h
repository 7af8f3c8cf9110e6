#pragma once
// The control socket's commands: one table from a request's command to the handler that
// answers it now and, for commands that may wait on an app, the one that answers later.
// Also the status line, composed from the figures the parts report.
#include "platform/springboard/AppHost.h"
#include "platform/springboard/ControlProtocol.h"
#include "platform/springboard/ControlServer.h"
#include "platform/springboard/Screen.h"

#include <array>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What status reports, gathered from the parts as it is asked.
struct StatusFigures {
    pid_t pid = 0;                       // SpringBoard's process
    bool locked = false;                 // the lock screen is up
    bool nc = false;                     // Notification Centre is down
    bool banner = false;                 // a banner is on screen
    size_t pendingBanners = 0;           // banners waiting their turn
    size_t bulletins = 0;                // bulletins listed
    bool idle = false;                   // nothing moves or is about to
    long rssKB = 0;                      // resident memory
    std::vector<std::string> extensions; // paths of the libraries loaded
    ScreenFigures screen;                // frames
    std::string notificationServer;      // the server's state word, empty when never started
    AppFigures apps;                     // the front app
};

class ControlCommands {
public:
    using Handler = std::function<std::string(const sbcontrol::Request&)>;
    using LaterHandler = ControlServer::DeferredHandler;
    // One command: the arguments its handlers read and the handlers.
    struct Row {
        sbcontrol::Command command = sbcontrol::Command::Ping; // the command word
        size_t fields = 0;                                     // fields its handlers read
        bool absentFields = false;                             // they may be absent (bulletin texts may)
        size_t numbers = 0;                                    // numbers they read
        Handler now;                                           // the reply line
        LaterHandler later;                                    // may take the request to reply later; may be null
    };
    static constexpr size_t kCommandCount = static_cast<size_t>(sbcontrol::Command::Press) + 1;

    ControlCommands() = default;
    // The table; a later row of a command replaces an earlier one.
    explicit ControlCommands(const std::vector<Row>& rows);

    // The reply line to one request: an error for a command without a row, or a request
    // short of the arguments its row reads.
    std::string handle(const sbcontrol::Request& request) const;
    // Hands the request to its row's later handler; false when there is none, the request
    // is short of arguments, or the handler leaves it to handle().
    bool handleLater(const sbcontrol::Request& request, const ControlServer::Responder& respond) const;

    // The status reply line: fields in a fixed order, figures not measured yet left out.
    static std::string statusLine(const StatusFigures& figures);

private:
    // The row of the request's command when it has the arguments the row reads, else null.
    const Row* rowFor(const sbcontrol::Request& request) const;

    std::array<Row, kCommandCount> rows_; // by command; a row without handler is no command
};
