#pragma once
// Serves a device's control socket on the main run loop: one request line per
// connection, answered with one reply line. Malformed or oversized requests get an
// error reply and reach no handler.
//
// Idle or slow peers cannot lock the socket: a request must arrive whole within
// kRequestDeadline of its first byte, a connection that sends nothing closes after
// kIdleTimeout, one peer process holds at most kMaxClientsPerPeer connections, and
// a newcomer to a full house evicts the oldest connection of the peer holding the
// most (that peer is told "busy").
//
// A request may also be answered later (a deferred handler takes it and replies through
// its Responder), so that nothing the main loop serves ever waits. A reply that does not
// fit the socket at once is finished by a writer thread, so a long reply to a slow
// reader neither stalls the loop nor gets cut short.
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/UniqueFd.h"
#include "platform/springboard/ControlProtocol.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

class ControlServer {
public:
    // The handler's reply line (without newline) for a well-formed request.
    using Handler = std::function<std::string(const sbcontrol::Request&)>;
    // Sends the reply line of a deferred request (once; later calls and calls after the
    // connection or the server went do nothing).
    using Responder = std::function<void(const std::string& line)>;
    // Takes a well-formed request to answer later through the responder (true), or
    // leaves it to the handler (false).
    using DeferredHandler = std::function<bool(const sbcontrol::Request&, const Responder&)>;

    ControlServer();
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at the host path; false with errno set on failure.
    bool start(const std::string& hostPath, Handler handler);
    void stop();
    void setDeferredHandler(DeferredHandler handler) { deferred_ = std::move(handler); }

    // The reply to one raw request (also what the socket path does with a line).
    std::string answer(std::string_view line);

    static constexpr size_t kMaxClients = 32;
    static constexpr size_t kMaxClientsPerPeer = 8;
    static constexpr double kRequestDeadline = 2.0; // seconds from the first byte to the newline
    static constexpr double kIdleTimeout = 10.0;    // seconds a connection may send nothing
    static constexpr double kWriteStall = 10.0;     // seconds a reader may take nothing of a reply before it is dropped

    // Connections open now (waiting for their request line).
    size_t clientCount() const { return clients_.size(); }

private:
    struct Client {
        std::string buffer;     // bytes received so far
        pid_t peer = 0;         // the peer's process id (0 when unknown)
        double accepted = 0;    // run-loop time of the accept
        double firstByte = -1;  // run-loop time of the first byte, -1 before it
        uint64_t order = 0;     // accept order, oldest first
        bool answering = false; // a deferred handler has its request; no deadline of ours applies
    };
    struct Writer;
    // Makes room for a connection from peer: expired ones go first, then the
    // oldest of the peer itself when it has its share, or of the peer holding most.
    void makeRoomFor(pid_t peer);
    // Closes connections past their deadline; keeps the sweep timer while any remain.
    void closeExpired();
    void evict(int fd);
    void acceptClients();
    void readClient(int fd);
    void closeClient(int fd);
    // Sends the line and closes the connection (through the writer when it does not fit at once).
    void replyAndClose(int fd, const std::string& line);
    // The request line of a connection: answered now, or handed to the deferred handler.
    void dispatch(int fd, std::string_view line);

    foundation::UniqueFd listenFd_;                              // the listening socket
    std::string path_;                                           // its host path, removed at stop
    Handler handler_;                                            // answers well-formed requests
    std::map<int, Client> clients_;                              // connections waiting for their line
    uint64_t nextOrder_ = 0;                                     // next Client::order
    objc::Strong<NSTimer> sweep_;                                // closes expired connections while there are any
    DeferredHandler deferred_;                                   // see setDeferredHandler()
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // false once stopped, for responders still held
    std::unique_ptr<Writer> writer_;                             // finishes long replies, started on first need
};
