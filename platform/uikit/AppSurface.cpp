#include "AppSurface.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace appsurface {

bool send(int fd, Header header, std::string_view payload, bool wait) {
    if (fd < 0 || payload.size() > kMaxPayload) return false;
    header.length = static_cast<uint32_t>(payload.size());
    iovec parts[2] = {{&header, sizeof header}, {const_cast<char*>(payload.data()), payload.size()}};
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = payload.empty() ? 1 : 2;
    for (int tries = 0; tries < 1000; ++tries) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it the write could
        // raise SIGPIPE and end the process. A packet socket takes a message whole or not at all,
        // so no partial count needs handling.
        ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return true;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return false;
}

bool sendReply(int fd, uint64_t serial, std::string_view answer) {
    Header h;
    h.type = Type::Reply;
    h.serial = serial;
    // The body runs at least once, so an empty answer still sends one part with more at 0. An
    // answer of 100000 bytes goes out as 49152, 49152 and 1696.
    do {
        std::string_view part = answer.substr(0, kMaxPayload);
        answer.remove_prefix(part.size());
        h.more = answer.empty() ? 0 : 1;
        if (!send(fd, h, part, true)) return false;
    } while (!answer.empty());
    return true;
}

std::optional<Message> receive(int fd, bool* closed) {
    if (closed) *closed = false;
    if (fd < 0) {
        if (closed) *closed = true;
        return std::nullopt;
    }
    static thread_local std::string buffer(sizeof(Header) + kMaxPayload + 1, '\0');
    for (;;) {
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
        // End of file, or a message that is not one: the connection is over either way.
        std::optional<Message> m = n > 0 ? decode(std::string_view(buffer.data(), static_cast<size_t>(n))) : std::nullopt;
        if (!m && closed) *closed = true;
        return m;
    }
}

std::optional<Message> decode(std::string_view bytes) {
    if (bytes.size() < sizeof(Header)) return std::nullopt;
    Message m;
    std::memcpy(&m.header, bytes.data(), sizeof(Header));
    uint32_t type = static_cast<uint32_t>(m.header.type);
    if (m.header.length != bytes.size() - sizeof(Header) || m.header.length > kMaxPayload ||
        type < static_cast<uint32_t>(Type::Frame) || type > static_cast<uint32_t>(Type::Typing))
        return std::nullopt;
    m.payload.assign(bytes.data() + sizeof(Header), m.header.length);
    return m;
}

double steadyNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int descriptorFromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return -1;
    char* end = nullptr;
    long fd = std::strtol(v, &end, 10);
    // Trailing characters, as in "12x", are refused. A number too large for long comes back as
    // LONG_MAX and fails the upper bound, so the cast to int cannot lose digits.
    if (*end != '\0' || fd < 0 || fd > 1 << 20) return -1;
    return static_cast<int>(fd);
}

} // namespace appsurface
