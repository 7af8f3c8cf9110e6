#include "ControlServer.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/UniqueFd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Finishes replies on a thread of its own: each connection handed over is written as its
// reader takes the bytes and closed at the end, or after kWriteStall seconds in which it
// took nothing.
struct ControlServer::Writer {
    using Clock = std::chrono::steady_clock;
    struct Job {
        foundation::UniqueFd fd;    // the connection, owned by the writer now
        std::string data;           // the reply with its newline
        size_t done = 0;            // bytes sent
        Clock::time_point progress; // when the reader last took some
    };

    Writer() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        signal();
        thread_.join();
    }
    void add(int fd, std::string data, size_t done) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            incoming_.push_back({foundation::UniqueFd(fd), std::move(data), done, Clock::now()});
        }
        signal();
    }

private:
    void signal() {
        uint64_t one = 1;
        if (wake_ && ::write(wake_.get(), &one, sizeof one) < 0) {}
    }
    void run() {
        std::vector<Job> jobs;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (Job& j : incoming_) jobs.push_back(std::move(j));
                incoming_.clear();
                if (stopping_) return; // the connections close with jobs
            }
            std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}};
            for (const Job& j : jobs) fds.push_back({j.fd.get(), POLLOUT, 0});
            auto now = Clock::now();
            int timeout = -1;
            for (const Job& j : jobs) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                j.progress + std::chrono::duration<double>(kWriteStall) - now)
                                .count();
                timeout = timeout < 0 ? static_cast<int>(std::max<long long>(left, 0))
                                      : std::min(timeout, static_cast<int>(std::max<long long>(left, 0)));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
            uint64_t count;
            if (::read(wake_.get(), &count, sizeof count) < 0) {}
            now = Clock::now();
            std::vector<Job> left;
            for (size_t i = 0; i < jobs.size(); ++i) {
                Job& j = jobs[i];
                bool over = false;
                if (fds[i + 1].revents) {
                    ssize_t n = ::send(j.fd.get(), j.data.data() + j.done, j.data.size() - j.done, MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) {
                        j.done += static_cast<size_t>(n);
                        j.progress = now;
                    } else if (n < 0 && errno != EAGAIN && errno != EINTR) over = true;
                }
                over = over || j.done == j.data.size() || now - j.progress >= std::chrono::duration<double>(kWriteStall);
                if (!over) left.push_back(std::move(j)); // else it closes with jobs
            }
            jobs = std::move(left);
        }
    }

    std::mutex mutex_;          // guards incoming_ and stopping_
    std::vector<Job> incoming_; // handed over, not yet taken by the thread
    bool stopping_ = false;     // the server stops: drop everything
    foundation::UniqueFd wake_; // eventfd that ends the thread's poll()
    std::thread thread_;        // the worker
};

ControlServer::ControlServer() = default;
ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(const std::string& hostPath, Handler handler) {
    stop();
    listenFd_.reset(sbcontrol::listenAt(hostPath));
    if (!listenFd_) return false;
    path_ = hostPath;
    handler_ = std::move(handler);
    NSRunLoop::mainRunLoop()->addFileDescriptor(listenFd_.get(), [this] { acceptClients(); });
    return true;
}

void ControlServer::stop() {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    if (sweep_) {
        sweep_->invalidate();
        sweep_ = nullptr;
    }
    while (!clients_.empty()) closeClient(clients_.begin()->first);
    if (listenFd_) {
        NSRunLoop::mainRunLoop()->removeFileDescriptor(listenFd_.get());
        listenFd_.reset();
        ::unlink(path_.c_str());
    }
    writer_.reset();
}

std::string ControlServer::answer(std::string_view line) {
    sbcontrol::ParseResult r = sbcontrol::parseRequest(line);
    if (!r.request) return sbcontrol::formatLine("error", {r.error});
    if (!handler_) return sbcontrol::formatLine("error", {std::string("not ready")});
    return handler_(*r.request);
}

void ControlServer::acceptClients() {
    for (;;) {
        int fd = ::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        pid_t peer = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
        makeRoomFor(peer);
        Client c;
        c.peer = peer;
        c.accepted = NSRunLoop::mainRunLoop()->now();
        c.order = nextOrder_++;
        clients_[fd] = std::move(c);
        NSRunLoop::mainRunLoop()->addFileDescriptor(fd, [this, fd] { readClient(fd); });
        if (!sweep_) sweep_ = NSTimer::scheduledTimerWithTimeInterval(0.25, true, [this](NSTimer*) { closeExpired(); });
    }
}

void ControlServer::makeRoomFor(pid_t peer) {
    closeExpired();
    std::map<pid_t, size_t> held;
    for (const auto& [fd, c] : clients_) ++held[c.peer];
    pid_t victim = peer;
    // Below its own share, a peer displaces someone only in a full house. With 32 open and a
    // newcomer holding 3, a process holding 8 loses its oldest; on a tie the newcomer's own
    // process pays.
    if (held[peer] < kMaxClientsPerPeer) {
        if (clients_.size() < kMaxClients) return;
        for (const auto& [p, n] : held)
            if (n > held[victim]) victim = p;
    }
    int oldest = -1;
    for (const auto& [fd, c] : clients_)
        if (c.peer == victim && (oldest < 0 || c.order < clients_[oldest].order)) oldest = fd;
    if (oldest >= 0) evict(oldest);
}

void ControlServer::closeExpired() {
    double now = NSRunLoop::mainRunLoop()->now();
    std::vector<int> expired;
    for (const auto& [fd, c] : clients_) {
        if (c.answering) continue;
        bool late = c.firstByte >= 0 ? now - c.firstByte >= kRequestDeadline : now - c.accepted >= kIdleTimeout;
        if (late) expired.push_back(fd);
    }
    for (int fd : expired) replyAndClose(fd, sbcontrol::formatLine("error", {std::string("timed out")}));
    bool waiting = std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return !c.second.answering; });
    if (!waiting && sweep_) {
        sweep_->invalidate();
        sweep_ = nullptr;
    }
}

void ControlServer::evict(int fd) { replyAndClose(fd, sbcontrol::formatLine("error", {std::string("busy")})); }

void ControlServer::readClient(int fd) {
    auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        std::string& b = it->second.buffer;
        // A last request without its newline is still a request.
        if (n == 0 && !b.empty()) {
            dispatch(fd, b);
            return;
        }
        if (n <= 0) {
            closeClient(fd);
            return;
        }
        if (it->second.firstByte < 0) it->second.firstByte = NSRunLoop::mainRunLoop()->now();
        b.append(buf, static_cast<size_t>(n));
        size_t nl = b.find('\n');
        if (nl != std::string::npos && nl + 1 <= sbcontrol::kMaxRequestBytes) {
            std::string line = b.substr(0, nl + 1);
            dispatch(fd, line);
            return;
        }
        if (b.size() >= sbcontrol::kMaxRequestBytes) {
            replyAndClose(fd, sbcontrol::formatLine("error", {std::string("request too long")}));
            return;
        }
    }
}

void ControlServer::dispatch(int fd, std::string_view line) {
    sbcontrol::ParseResult r = sbcontrol::parseRequest(line);
    if (r.request && handler_ && deferred_) {
        auto it = clients_.find(fd);
        uint64_t order = it->second.order;
        // The connection waits, unread, for its answer; the one who took it sets the deadline.
        it->second.answering = true;
        NSRunLoop::mainRunLoop()->removeFileDescriptor(fd);
        std::weak_ptr<bool> alive = alive_;
        Responder respond = [this, fd, order, alive](const std::string& reply) {
            std::shared_ptr<bool> a = alive.lock();
            if (!a || !*a) return;
            auto c = clients_.find(fd);
            if (c == clients_.end() || c->second.order != order) return;
            replyAndClose(fd, reply);
        };
        if (deferred_(*r.request, respond)) return;
        auto c = clients_.find(fd);
        if (c == clients_.end() || c->second.order != order) return;
        c->second.answering = false;
    }
    replyAndClose(fd, r.request ? answer(line) : sbcontrol::formatLine("error", {r.error}));
}

void ControlServer::replyAndClose(int fd, const std::string& line) {
    std::string out = line + "\n";
    size_t done = 0;
    bool full = false;
    while (done < out.size()) {
        ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        full = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    if (!full || done == out.size()) {
        closeClient(fd);
        return;
    }
    // The reader has not taken it all yet: the writer finishes it, off the loop.
    NSRunLoop::mainRunLoop()->removeFileDescriptor(fd);
    clients_.erase(fd);
    if (!writer_) writer_ = std::make_unique<Writer>();
    writer_->add(fd, std::move(out), done);
}

void ControlServer::closeClient(int fd) {
    // Unregisters before closing, since the system may hand the same number to the next accepted
    // connection.
    NSRunLoop::mainRunLoop()->removeFileDescriptor(fd);
    ::close(fd);
    clients_.erase(fd);
}
