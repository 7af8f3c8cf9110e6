/*
 * Accepts connections on a listening socket, collects each one's bytes until a request line is
 * complete, answers it and closes the connection. The run loop calls acceptClients for the
 * listening socket and readClient for a connection, and both share the clients_ map keyed by
 * descriptor. A repeating timer expires slow connections and runs only while some are open.
 * Connections end through closeClient, which keeps the run loop, the descriptor and the map in
 * step.
 */
#include "ControlServer.h"

#include "platform/foundation/NSRunLoop.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(const std::string& hostPath, Handler handler) {
    stop();
    // A failed listen leaves path_ and handler_ as they were, and listenFd_ negative, so a later
    // stop() skips the unlink.
    listenFd_ = sbcontrol::listenAt(hostPath);
    if (listenFd_ < 0) return false;
    path_ = hostPath;
    handler_ = std::move(handler);
    NSRunLoop::mainRunLoop()->addFileDescriptor(listenFd_, [this] { acceptClients(); });
    return true;
}

void ControlServer::stop() {
    if (sweep_) { sweep_->invalidate(); sweep_ = nullptr; }
    while (!clients_.empty()) closeClient(clients_.begin()->first);
    if (listenFd_ >= 0) {
        NSRunLoop::mainRunLoop()->removeFileDescriptor(listenFd_);
        ::close(listenFd_);
        ::unlink(path_.c_str());
        listenFd_ = -1;
    }
}

std::string ControlServer::answer(std::string_view line) {
    sbcontrol::ParseResult r = sbcontrol::parseRequest(line);
    if (!r.request) return sbcontrol::formatLine("error", {r.error});
    if (!handler_) return sbcontrol::formatLine("error", {std::string("not ready")});
    return handler_(*r.request);
}

void ControlServer::acceptClients() {
    for (;;) {
        // Loops because several connections may be waiting on one wake-up; the non-blocking
        // listener ends the loop with an error once none is left.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        pid_t peer = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
        // Runs before the newcomer enters clients_, so it can never be picked for eviction and the
        // map stays within kMaxClients.
        makeRoomFor(peer);
        Client c;
        c.peer = peer;
        c.accepted = NSRunLoop::mainRunLoop()->now();
        c.order = nextOrder_++;
        clients_[fd] = std::move(c);
        NSRunLoop::mainRunLoop()->addFileDescriptor(fd, [this, fd] { readClient(fd); });
        if (!sweep_)
            sweep_ = NSTimer::scheduledTimerWithTimeInterval(0.25, true, [this](NSTimer*) { closeExpired(); });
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
    // Descriptors are gathered first because closeClient erases from the map being walked.
    std::vector<int> expired;
    for (const auto& [fd, c] : clients_) {
        // The first byte switches a connection from the idle limit to the request deadline:
        // accepted at 0 and first heard at 9, it expires at 11, not 10.
        bool late = c.firstByte >= 0 ? now - c.firstByte >= kRequestDeadline : now - c.accepted >= kIdleTimeout;
        if (late) expired.push_back(fd);
    }
    for (int fd : expired) {
        reply(fd, sbcontrol::formatLine("error", {std::string("timed out")}));
        closeClient(fd);
    }
    if (clients_.empty() && sweep_) { sweep_->invalidate(); sweep_ = nullptr; }
}

void ControlServer::evict(int fd) {
    reply(fd, sbcontrol::formatLine("error", {std::string("busy")}));
    closeClient(fd);
}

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
        if (n == 0 && !b.empty()) { reply(fd, answer(b)); closeClient(fd); return; }
        if (n <= 0) { closeClient(fd); return; }
        if (it->second.firstByte < 0) it->second.firstByte = NSRunLoop::mainRunLoop()->now();
        b.append(buf, static_cast<size_t>(n));
        size_t nl = b.find('\n');
        if (nl != std::string::npos && nl + 1 <= sbcontrol::kMaxRequestBytes) {
            std::string line = b.substr(0, nl + 1);
            reply(fd, answer(line));
            closeClient(fd);
            return;
        }
        // A full buffer without a usable newline can't become valid: 4095 bytes plus the newline
        // is the longest line accepted.
        if (b.size() >= sbcontrol::kMaxRequestBytes) {
            reply(fd, sbcontrol::formatLine("error", {std::string("request too long")}));
            closeClient(fd);
            return;
        }
    }
}

void ControlServer::reply(int fd, const std::string& line) {
    std::string out = line + "\n";
    size_t done = 0;
    // Replies are short; a peer that stops reading loses the rest rather than stalling the loop.
    for (int tries = 0; done < out.size() && tries < 100; ++tries) {
        ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) { done += static_cast<size_t>(n); continue; }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) { ::usleep(1000); continue; }
        break;
    }
}

void ControlServer::closeClient(int fd) {
    // Unregisters before closing, since the system may hand the same number to the next accepted
    // connection.
    NSRunLoop::mainRunLoop()->removeFileDescriptor(fd);
    ::close(fd);
    clients_.erase(fd);
}
