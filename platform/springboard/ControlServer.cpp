#include "ControlServer.h"

#include "platform/foundation/NSRunLoop.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

ControlServer::~ControlServer() { stop(); }

bool ControlServer::start(const std::string& hostPath, Handler handler) {
    stop();
    listenFd_ = sbcontrol::listenAt(hostPath);
    if (listenFd_ < 0) return false;
    path_ = hostPath;
    handler_ = std::move(handler);
    NSRunLoop::mainRunLoop()->addFileDescriptor(listenFd_, [this] { acceptClients(); });
    return true;
}

void ControlServer::stop() {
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
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A full house turns newcomers away rather than letting idle peers starve the loop.
        if (clients_.size() >= kMaxClients) {
            reply(fd, sbcontrol::formatLine("error", {std::string("busy")}));
            ::close(fd);
            continue;
        }
        clients_[fd] = Client{};
        NSRunLoop::mainRunLoop()->addFileDescriptor(fd, [this, fd] { readClient(fd); });
    }
}

void ControlServer::readClient(int fd) {
    auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) { closeClient(fd); return; }
        std::string& b = it->second.buffer;
        b.append(buf, static_cast<size_t>(n));
        size_t nl = b.find('\n');
        if (nl != std::string::npos && nl + 1 <= sbcontrol::kMaxRequestBytes) {
            std::string line = b.substr(0, nl + 1);
            reply(fd, answer(line));
            closeClient(fd);
            return;
        }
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
    NSRunLoop::mainRunLoop()->removeFileDescriptor(fd);
    ::close(fd);
    clients_.erase(fd);
}
