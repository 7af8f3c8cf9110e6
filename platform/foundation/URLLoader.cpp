#include "URLLoader.h"

#include "CurlHandles.h"
#include "Device.h"
#include "FileIO.h"
#include "NSError.h"
#include "NSRunLoop.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#ifndef PARLUME_WEB_TIMEOUT_S
#define PARLUME_WEB_TIMEOUT_S 30
#endif
#ifndef PARLUME_WEB_MAX_BYTES
#define PARLUME_WEB_MAX_BYTES 2097152
#endif
#ifndef PARLUME_WEB_MAX_REDIRECTS
#define PARLUME_WEB_MAX_REDIRECTS 10
#endif

namespace urlloader {

namespace {

// Workers still running; the process waits a moment for them when it ends so that
// none is left inside libcurl while the libraries unload.
struct Workers {
    std::mutex mutex;                // guards count
    std::condition_variable idle;    // signalled when count drops
    size_t count = 0;                // running workers
    std::atomic<bool> ending{false}; // the process is exiting: abort transfers
    ~Workers() {
        // Set before the lock is taken, so transfers start to abort while this thread waits;
        // onProgress reads it without the mutex.
        ending = true;
        std::unique_lock lock(mutex);
        // Returns at once when no worker is left. Otherwise the last worker's notify ends the
        // wait, or two seconds pass, so a stuck transfer cannot hold up the exit for longer.
        idle.wait_for(lock, std::chrono::seconds(2), [&] { return count == 0; });
    }
};
// Built at the first call, which the language makes thread-safe, and destroyed at exit; that is
// when ~Workers runs.
Workers& workers() {
    static Workers w;
    return w;
}

struct Sink {
    std::vector<unsigned char> body; // received so far
    size_t maxBytes;                 // more aborts the transfer
    bool tooLarge = false;           // the limit was hit
    const std::atomic<bool>* cancel; // may be null
};

size_t onData(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    if (s->body.size() + len > s->maxBytes) {
        s->tooLarge = true;
        return 0; // 0 makes curl fail the transfer
    }
    s->body.insert(s->body.end(), p, p + len);
    return len;
}

// curl calls this also while no data arrives, so a stalled transfer can be cancelled too. A result
// of 1 ends it with CURLE_ABORTED_BY_CALLBACK, which errorOf turns into NSURLErrorCancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<Sink*>(user);
    return (s->cancel && *s->cancel) || workers().ending ? 1 : 0;
}

// The static runs curl_global_init once even when several workers arrive together. A failure is
// remembered as well, and later http fetches then answer NSURLErrorUnknown.
bool initialised() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Scheme and decoded path, through libcurl's parser; false for text that is no URL.
bool parse(const std::string& url, std::string& scheme, std::string& path) {
    foundation::CurlUrl u(curl_url());
    if (!u) return false;
    bool ok = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    char* s = nullptr;
    char* p = nullptr;
    if (ok) ok = curl_url_get(u.get(), CURLUPART_SCHEME, &s, 0) == CURLUE_OK;
    foundation::CurlString ownedScheme(s);
    if (ok && curl_url_get(u.get(), CURLUPART_PATH, &p, CURLU_URLDECODE) == CURLUE_OK && p) path = p;
    foundation::CurlString ownedPath(p);
    if (s) scheme = lower(s);
    return ok;
}

// The last dot of the whole path counts: "/a.b/page" gives the extension "b/page", which matches
// nothing, so the type stays empty.
std::string typeOfFile(const std::string& path) {
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : lower(path.substr(dot + 1));
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "css") return "text/css";
    if (ext == "txt") return "text/plain";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    return {};
}

Response readFile(const std::string& url, const std::string& path, const Limits& limits) {
    Response r;
    r.url = url;
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) {
        r.errorCode = NSURLErrorFileDoesNotExist;
        return r;
    }
    // Opened inside the device root, links included, and read from that one descriptor.
    device::Location at(path);
    foundation::UniqueFd fd(at.open(fileio::kReadFlags));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.errorCode = NSURLErrorFileDoesNotExist;
        return r;
    }
    if (static_cast<unsigned long long>(st.st_size) > limits.maxBytes) {
        r.errorCode = NSURLErrorDataLengthExceedsMaximum;
        return r;
    }
    auto body = fileio::readOpenedFile(fd.release(), limits.maxBytes);
    if (!body) r.errorCode = NSURLErrorNoPermissionsToReadFile;
    else if (body->size() > limits.maxBytes) r.errorCode = NSURLErrorDataLengthExceedsMaximum;
    else {
        r.status = 200;
        r.contentType = typeOfFile(path);
        r.body = std::move(*body);
    }
    return r;
}

long errorOf(CURLcode rc, const Sink& sink) {
    switch (rc) {
    case CURLE_OK:
        return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return NSURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return NSURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return NSURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return NSURLErrorTimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return NSURLErrorHTTPTooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return NSURLErrorDataLengthExceedsMaximum;
    case CURLE_WRITE_ERROR:
        return sink.tooLarge ? NSURLErrorDataLengthExceedsMaximum : NSURLErrorUnknown;
    case CURLE_ABORTED_BY_CALLBACK:
        return NSURLErrorCancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
        return NSURLErrorSecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return NSURLErrorNetworkConnectionLost;
    default:
        return NSURLErrorUnknown;
    }
}

} // namespace

Limits defaultLimits() {
    return Limits{PARLUME_WEB_TIMEOUT_S, static_cast<size_t>(PARLUME_WEB_MAX_BYTES), PARLUME_WEB_MAX_REDIRECTS};
}

Response fetch(const std::string& url, const Limits& limits, const std::atomic<bool>* cancel) {
    Response r;
    r.url = url;
    std::string scheme, path;
    if (url.find('\0') != std::string::npos || !parse(url, scheme, path)) {
        // A URL of another kind ("mailto:", "tel:") is one this loader does not support.
        size_t colon = url.find(':');
        bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
                         std::all_of(url.begin(), url.begin() + static_cast<long>(colon), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                         });
        r.errorCode = hasScheme ? NSURLErrorUnsupportedURL : NSURLErrorBadURL;
        return r;
    }
    if (scheme == "file") return readFile(url, path, limits);
    if (scheme != "http" && scheme != "https") {
        r.errorCode = NSURLErrorUnsupportedURL;
        return r;
    }
    foundation::CurlEasy easy(initialised() ? curl_easy_init() : nullptr);
    CURL* const c = easy.get();
    if (!c) {
        r.errorCode = NSURLErrorUnknown;
        return r;
    }
    Sink sink{{}, limits.maxBytes, false, cancel};
    long timeoutMs = std::max(1L, static_cast<long>(limits.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, std::max(0L, limits.maxRedirects));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/5.0 (Mobile) AppleWebKit (KHTML, like Gecko)");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(c);
    r.errorCode = errorOf(rc, sink);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
        char* effective = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) r.url = effective;
        char* type = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            std::string t = lower(type);
            r.contentType = t.substr(0, t.find(';'));
            while (!r.contentType.empty() && r.contentType.back() == ' ') r.contentType.pop_back();
            size_t cs = t.find("charset=");
            if (cs != std::string::npos) {
                std::string v = t.substr(cs + 8);
                v = v.substr(0, v.find(';'));
                std::erase_if(v, [](char ch) { return ch == '"' || ch == '\'' || ch == ' '; });
                r.charset = v;
            }
        }
        r.body = std::move(sink.body);
    }
    return r;
}

std::shared_ptr<Task> load(const std::string& url, const Limits& limits, std::function<void(Response)> done) {
    auto task = std::make_shared<Task>();
    NSRunLoop* main = NSRunLoop::mainRunLoop();
    {
        // Counted before the thread exists, so an exit in between still waits for it.
        std::lock_guard lock(workers().mutex);
        ++workers().count;
    }
    std::thread([task, url, limits, done = std::move(done), main]() mutable {
        Response r = fetch(url, limits, &task->cancelFlag());
        // Checked here to save the post, and again on the main thread for a cancel that comes
        // while the answer is queued.
        if (!task->isCancelled())
            main->post([task, done = std::move(done), r = std::move(r)]() mutable {
                if (!task->isCancelled()) done(std::move(r));
            });
        // Notifying under the lock keeps ~Workers from finishing its wait before notify_all has
        // returned.
        std::lock_guard lock(workers().mutex);
        --workers().count;
        workers().idle.notify_all();
    }).detach();
    return task;
}

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

std::string fragmentOf(const std::string& url) {
    auto hash = url.find('#');
    return hash == std::string::npos ? std::string() : url.substr(hash + 1);
}

std::string resolve(const std::string& base, const std::string& relative) {
    std::string rel = relative;
    while (!rel.empty() && static_cast<unsigned char>(rel.front()) <= ' ') rel.erase(rel.begin());
    while (!rel.empty() && static_cast<unsigned char>(rel.back()) <= ' ') rel.pop_back();
    if (rel.find('\0') != std::string::npos || base.find('\0') != std::string::npos) return {};
    if (!rel.empty() && rel[0] == '#') return base.empty() ? std::string() : withoutFragment(base) + rel;
    foundation::CurlUrl u(curl_url());
    if (!u) return {};
    std::string out;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    // Spaces and bytes outside ASCII, which pages leave in their links, go encoded.
    std::string encoded;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : rel) {
        if (c <= ' ' || c >= 0x7f) {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        } else encoded += static_cast<char>(c);
    }
    rel = std::move(encoded);
    bool ok = true;
    if (!base.empty()) ok = curl_url_set(u.get(), CURLUPART_URL, base.c_str(), flags) == CURLUE_OK;
    if (rel.empty()) rel = base;
    if (ok && curl_url_set(u.get(), CURLUPART_URL, rel.c_str(), flags) == CURLUE_OK) {
        char* v = nullptr;
        if (curl_url_get(u.get(), CURLUPART_URL, &v, 0) == CURLUE_OK && v) out = v;
        foundation::CurlString owned(v);
    }
    return out;
}

size_t activeLoads() {
    std::lock_guard lock(workers().mutex);
    return workers().count;
}

} // namespace urlloader
