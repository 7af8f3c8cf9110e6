#pragma once
// Serves a device's control socket on the main run loop: one request line per
// connection, answered with one reply line. Malformed or oversized requests get an
// error reply and reach no handler.
#include "platform/springboard/ControlProtocol.h"

#include <functional>
#include <map>
#include <string>

class ControlServer {
public:
    // The handler's reply line (without newline) for a well-formed request.
    using Handler = std::function<std::string(const sbcontrol::Request&)>;

    ControlServer() = default;
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at the host path; false with errno set on failure.
    bool start(const std::string& hostPath, Handler handler);
    void stop();

    // The reply to one raw request (also what the socket path does with a line).
    std::string answer(std::string_view line);

    static constexpr size_t kMaxClients = 32;

private:
    struct Client {
        std::string buffer;   // bytes received so far
    };
    void acceptClients();
    void readClient(int fd);
    void closeClient(int fd);
    void reply(int fd, const std::string& line);

    int listenFd_ = -1;                  // the listening socket
    std::string path_;                   // its host path, removed at stop
    Handler handler_;                    // answers well-formed requests
    std::map<int, Client> clients_;      // connections waiting for their line
};
