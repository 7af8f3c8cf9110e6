#include "ControlProtocol.h"

#include "Utf8.h"
#include "platform/foundation/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace sbcontrol {

namespace {

// Takes both letter cases, though encodeField() writes capitals; -1 marks a character that is no
// hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8::charLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The loop runs one step past the end to push the last word. An empty line still gives one empty
// word, so words[0] exists for the parsers, and doubled spaces give empty words that decodeField()
// refuses.
std::vector<std::string_view> splitSpaces(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

struct CommandInfo {
    std::string_view word; // as written in a request
    Command command;       // what it means
    size_t fields;         // how many fields follow
};

constexpr CommandInfo kCommands[] = {
    {"ping", Command::Ping, 0},     {"status", Command::Status, 0},
    {"post", Command::Post, 3},     {"lock", Command::Lock, 0},
    {"unlock", Command::Unlock, 0}, {"nc", Command::NotificationCenter, 1},
    {"scroll", Command::Scroll, 1}, {"screenshot", Command::Screenshot, 1},
    {"clear", Command::Clear, 0},   {"dismiss", Command::Dismiss, 0},
    {"tap", Command::Tap, 3},       {"drag", Command::Drag, 4},
    {"launch", Command::Launch, 1}, {"home", Command::Home, 0},
    {"type", Command::Type, 1},     {"key", Command::Key, 1},
    {"ui", Command::Ui, 0},         {"press", Command::Press, 1},
    {"hit", Command::Hit, 2},
};

// Largest distance or coordinate a request may carry, in points.
constexpr double kMaxPoints = 100000;

// The character check comes first because strtod() alone would also take leading spaces, "inf",
// "nan" and hexadecimal such as "0x10". The end pointer then rules out leftovers, as in "1.2.3".
// *out is written only on success.
bool parseNumber(const std::string& s, double* out) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return false;
    char* end = nullptr;
    // strtod() sets errno on a range error but does not reset it, so an older error would
    // otherwise count against this number.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

} // namespace

// A bare "-" stands for an absent field and "~" for an empty one, so both characters are escaped
// wherever they occur in a text. For example, "a-b c" becomes "a%2Db%20c". Bytes from 0x80 up pass
// unchanged, which keeps UTF-8 text readable.
std::string encodeField(const Field& f) {
    if (!f) return "-";
    if (f->empty()) return "~";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(f->size());
    for (unsigned char c : *f) {
        if (c > 0x20 && c < 0x7F && c != '%' && c != '-' && c != '~') {
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Two levels of optional: an outer nullopt means the token is malformed, while a Field holding
// nothing means the sender marked it absent. Callers must test the outer one first.
std::optional<Field> decodeField(std::string_view token) {
    if (token.empty()) return std::nullopt;
    if (token == "-") return Field{};
    if (token == "~") return Field{std::string()};
    std::string out;
    out.reserve(token.size());
    for (size_t i = 0; i < token.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(token[i]);
        if (c == '%') {
            // Both hex digits must be there: "%4" at the end of a token is refused, "%41" becomes
            // "A".
            if (i + 2 >= token.size()) return std::nullopt;
            int hi = hexValue(token[i + 1]), lo = hexValue(token[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c <= 0x20 || c == 0x7F) {
            return std::nullopt;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    // Checked after unescaping, since escapes can produce bytes that are not valid UTF-8, or a
    // zero byte through "%00".
    if (!validUtf8(out)) return std::nullopt;
    return Field{std::move(out)};
}

std::string formatLine(std::string_view word, const std::vector<Field>& fields) {
    std::string out(word);
    for (const Field& f : fields) {
        out.push_back(' ');
        out += encodeField(f);
    }
    return out;
}

ParseResult parseRequest(std::string_view line) {
    ParseResult r;
    if (line.size() > kMaxRequestBytes) {
        r.error = "request too long";
        return r;
    }
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.find('\n') != std::string_view::npos) {
        r.error = "more than one line";
        return r;
    }
    if (line.empty()) {
        r.error = "empty request";
        return r;
    }
    std::vector<std::string_view> words = splitSpaces(line);
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (c.word == words[0]) info = &c;
    if (!info) {
        r.error = "unknown command";
        return r;
    }
    if (words.size() - 1 != info->fields) {
        r.error = "wrong number of fields";
        return r;
    }
    Request req;
    req.command = info->command;
    for (size_t i = 1; i < words.size(); ++i) {
        std::optional<Field> f = decodeField(words[i]);
        if (!f) {
            r.error = "malformed field";
            return r;
        }
        req.fields.push_back(std::move(*f));
    }
    switch (req.command) {
    case Command::NotificationCenter:
        if (req.fields[0] == Field{"open"}) req.flag = true;
        else if (req.fields[0] == Field{"close"}) req.flag = false;
        else {
            r.error = "nc takes open or close";
            return r;
        }
        break;
    case Command::Scroll:
        if (!req.fields[0] || !parseNumber(*req.fields[0], &req.number) || std::fabs(req.number) > kMaxPoints) {
            r.error = "scroll takes a distance in points";
            return r;
        }
        break;
    case Command::Tap:
    case Command::Drag:
    case Command::Hit: {
        for (const Field& f : req.fields) {
            double v = 0;
            if (!f || !parseNumber(*f, &v) || std::fabs(v) > kMaxPoints) {
                r.error = "coordinates are numbers of points";
                return r;
            }
            req.numbers.push_back(v);
        }
        if (req.command == Command::Tap &&
            (req.numbers[2] != std::floor(req.numbers[2]) || req.numbers[2] < 1 || req.numbers[2] > 10)) {
            r.error = "tap count is a whole number from 1 to 10";
            return r;
        }
        break;
    }
    case Command::Screenshot:
        if (!req.fields[0] || req.fields[0]->empty() || (*req.fields[0])[0] != '/') {
            r.error = "screenshot takes an absolute path";
            return r;
        }
        break;
    case Command::Post:
        if (!req.fields[0] || req.fields[0]->empty()) {
            r.error = "post needs a section";
            return r;
        }
        break;
    case Command::Launch:
        if (!req.fields[0] || req.fields[0]->empty()) {
            r.error = "launch needs a bundle identifier";
            return r;
        }
        break;
    case Command::Type:
        if (!req.fields[0] || req.fields[0]->empty()) {
            r.error = "type needs some text";
            return r;
        }
        break;
    case Command::Key: {
        const Field& k = req.fields[0];
        if (k != Field{"return"} && k != Field{"backspace"} && k != Field{"escape"} && k != Field{"home"}) {
            r.error = "key takes return, backspace, escape or home";
            return r;
        }
        break;
    }
    case Command::Press: {
        const Field& k = req.fields[0];
        bool cap = k && k->size() == 1 && (*k)[0] > ' ' && (*k)[0] < 0x7F;
        if (!cap && k != Field{"Space"} && k != Field{"Return"} && k != Field{"Backspace"} && k != Field{"Escape"}) {
            r.error = "press takes one character, Space, Return, Backspace or Escape";
            return r;
        }
        break;
    }
    default:
        break;
    }
    r.request = std::move(req);
    return r;
}

// The newline is optional here, since roundTrip() has already removed it. Here the length limit
// applies to the line without its newline.
std::optional<Reply> parseReply(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.empty() || line.size() > kMaxReplyBytes || line.find('\n') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> words = splitSpaces(line);
    Reply r;
    if (words[0] == "ok") r.ok = true;
    else if (words[0] == "error") r.ok = false;
    else return std::nullopt;
    for (size_t i = 1; i < words.size(); ++i) {
        std::optional<Field> f = decodeField(words[i]);
        if (!f) return std::nullopt;
        r.fields.push_back(std::move(*f));
    }
    return r;
}

namespace {

// Paths longer than sun_path reach the socket through its folder's descriptor.
struct SocketAddress {
    sockaddr_un addr{};
    foundation::UniqueFd dirFd; // the folder, while the alias names it
    bool ok = false;
    explicit SocketAddress(const std::string& path) {
        addr.sun_family = AF_UNIX;
        if (path.size() < sizeof(addr.sun_path)) {
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
            ok = true;
            return;
        }
        size_t slash = path.rfind('/');
        if (slash == std::string::npos) return;
        std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        dirFd.reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd) return;
        std::string alias = "/proc/self/fd/" + std::to_string(dirFd.get()) + "/" + path.substr(slash + 1);
        if (alias.size() >= sizeof(addr.sun_path)) return;
        std::memcpy(addr.sun_path, alias.c_str(), alias.size() + 1);
        ok = true;
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;
};

} // namespace

std::optional<std::string> roundTrip(const std::string& socketPath, const std::string& requestLine, double timeoutSeconds) {
    SocketAddress a(socketPath);
    if (!a.ok) return std::nullopt;
    foundation::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int fd = socket.get();
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a.addr), sizeof(a.addr)) != 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    auto remainingMs = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return static_cast<int>(left < 0 ? 0 : left);
    };
    std::string out = requestLine;
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // The server may answer and close before reading all of an oversized request.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int pr = ::poll(&p, 1, remainingMs());
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) return std::nullopt;
        ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Only the new bytes are searched: a long reply costs its length, not its square.
        size_t from = reply.size();
        reply.append(buf.data(), static_cast<size_t>(n));
        size_t nl = reply.find('\n', from);
        if (nl != std::string::npos) {
            reply.resize(nl);
            return reply;
        }
        if (reply.size() > kMaxReplyBytes) break;
    }
    return std::nullopt;
}

// Repeats the request only while the reply is exactly "error busy"; any other outcome, a failed
// connection included, is returned at once. When the retry time is up the busy reply itself is
// returned, and at least one attempt is made even with retrySeconds at 0.
std::optional<std::string> roundTripRetryingBusy(const std::string& socketPath, const std::string& requestLine,
                                                 double timeoutSeconds, double retrySeconds) {
    auto start = std::chrono::steady_clock::now();
    for (int attempt = 0;; ++attempt) {
        std::optional<std::string> raw = roundTrip(socketPath, requestLine, timeoutSeconds);
        std::optional<Reply> r = raw ? parseReply(*raw) : std::nullopt;
        bool busy = r && !r->ok && r->fields.size() == 1 && r->fields[0] == Field{"busy"};
        if (!busy || std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(retrySeconds)) return raw;
        // 1, 2, 4 ... ms, then every 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 6 ? 1 << attempt : 50));
    }
}

int listenAt(const std::string& socketPath) {
    SocketAddress a(socketPath);
    if (!a.ok) {
        errno = ENAMETOOLONG;
        return -1;
    }
    foundation::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int fd = socket.get();
    if (fd < 0) return -1;
    ::unlink(a.addr.sun_path);
    // Created owner-only from the start, so no other user can connect in between.
    mode_t old = ::umask(0077);
    int b = ::bind(fd, reinterpret_cast<sockaddr*>(&a.addr), sizeof(a.addr));
    ::umask(old);
    if (b != 0 || ::chmod(a.addr.sun_path, 0600) != 0 || ::listen(fd, 32) != 0) return -1; // errno kept by the close
    return socket.release();
}

} // namespace sbcontrol
