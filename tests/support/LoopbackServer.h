#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, for tests and benchmarks. It answers
// from a table of paths (404 for the rest); a handler may answer some paths itself;
// "/stall" accepts, reads the request and never answers. It stops accepting by itself
// after a bounded lifetime; stop() (or the destructor) closes it early, so that later
// connections are refused, and waits for every connection to end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

class LoopbackServer {
public:
    struct Answer {
        std::string type;         // Content-Type (none sent when empty)
        std::string body;         // sent as it is
        int status = 200;         // HTTP status
        std::string headers = {}; // more header lines, each ending in CRLF
    };
    // One accepted connection, for a handler that writes its own answer.
    class Reply {
    public:
        // Writes all of bytes; false once the peer is gone or the server stops.
        bool send(std::string_view bytes) {
            size_t off = 0;
            while (off < bytes.size() && !server_.stop_) {
                ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
                if (n <= 0) return false;
                off += static_cast<size_t>(n);
            }
            return off == bytes.size();
        }
        // Holds the connection open until the server stops, at most `seconds`.
        void waitForStop(double seconds) {
            auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!server_.stop_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

    private:
        friend class LoopbackServer;
        Reply(LoopbackServer& server, int fd) : server_(server), fd_(fd) {}
        LoopbackServer& server_; // whose stop ends the writes
        int fd_;                 // the connection
    };
    // Answers a request itself and returns true, or returns false to leave it to the table.
    using Handler = std::function<bool(const std::string& path, Reply& reply)>;

    explicit LoopbackServer(std::map<std::string, Answer> answers, Handler handler = {},
                            std::chrono::seconds lifetime = std::chrono::seconds(45))
        : answers_(std::move(answers)), handler_(std::move(handler)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback();
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 64);
        thread_ = std::thread([this, lifetime] { serve(lifetime); });
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Requests seen for a path.
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // Ends every connection and closes the port.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        {
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [this] { return active_ == 0; });
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int refusedPort() {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback();
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }

private:
    static sockaddr_in loopback() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static const char* reason(int status) {
        switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
        }
    }
    void serve(std::chrono::seconds lifetime) {
        auto deadline = std::chrono::steady_clock::now() + lifetime;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            {
                std::lock_guard lock(mutex_);
                ++active_;
            }
            // Detached so that a long benchmark does not pile up finished threads; stop()
            // waits for active_ to reach zero before the server goes away.
            std::thread([this, c] {
                answer(c);
                close(c);
                std::lock_guard lock(mutex_);
                --active_;
                ended_.notify_all();
            }).detach();
        }
    }
    void answer(int c) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 2000) <= 0) break;
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        std::string path = request.size() > 4 ? request.substr(4, request.find(' ', 4) - 4) : "";
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
        }
        Reply reply(*this, c);
        if (handler_ && handler_(path, reply)) return;
        if (path == "/stall") {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        auto it = answers_.find(path);
        Answer a = it != answers_.end() ? it->second : Answer{"text/html", "<p>no such page</p>", 404};
        std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
        if (!a.type.empty()) head += "Content-Type: " + a.type + "\r\n";
        head += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n" + a.headers + "\r\n";
        reply.send(head + a.body);
    }

    std::map<std::string, Answer> answers_; // what each path answers
    Handler handler_;                       // answers some paths itself; may be empty
    int fd_ = -1;                           // the listening socket
    int port_ = 0;                          // its ephemeral port
    std::atomic<bool> stop_{false};         // set by stop()
    std::thread thread_;                    // runs serve()
    std::mutex mutex_;                      // guards hits_ and active_
    std::condition_variable ended_;         // signalled as each connection ends
    int active_ = 0;                        // connections being answered
    std::map<std::string, int> hits_;       // requests per path
};

} // namespace testsupport
