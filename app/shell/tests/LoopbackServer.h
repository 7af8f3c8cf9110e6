#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, for one test: it answers from a
// table of paths (404 for the rest), "/silent" accepts and never answers, and it ends by
// itself after a bounded time. stop() closes it early, so that later connections are
// refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    struct Answer {
        std::string type;   // Content-Type
        std::string body;   // sent as it is
        int status = 200;   // HTTP status
    };
    explicit LoopbackServer(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 32);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // Ends every connection and closes the port.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int refusedPort() {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }

private:
    void serve() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) workers_.emplace_back([this, c] { answer(c); });
        }
    }
    void answer(int c) {
        std::string request;
        char buf[2048];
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
        if (path == "/silent") {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(c);
            return;
        }
        auto it = answers_.find(path);
        Answer a = it != answers_.end() ? it->second : Answer{"text/plain", "no such file", 404};
        std::string all = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: " + a.type +
                          "\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
        size_t off = 0;
        while (off < all.size() && !stop_) {
            ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        close(c);
    }

    std::map<std::string, Answer> answers_;   // what each path answers
    int fd_ = -1;                             // the listening socket
    int port_ = 0;                            // its ephemeral port
    std::atomic<bool> stop_{false};           // set by stop()
    std::thread thread_;                      // runs serve()
    std::vector<std::thread> workers_;        // one per connection
    std::mutex mutex_;                        // guards hits_
    std::map<std::string, int> hits_;         // requests per path
};
