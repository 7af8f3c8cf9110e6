#pragma once
// Loading of web resources (libcurl) on worker threads: http, https and file URLs (a file
// URL's path is a device path). The answer of an asynchronous load is delivered on the
// main run loop; the main thread never waits for the network.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace urlloader {

struct Limits {
    double timeoutSeconds; // the whole transfer, connection included
    size_t maxBytes;       // a larger body is a failure
    long maxRedirects;     // more is a failure
};
// The build's limits (PARLUME_WEB_TIMEOUT_S, PARLUME_WEB_MAX_BYTES, PARLUME_WEB_MAX_REDIRECTS).
Limits defaultLimits();

struct Response {
    long errorCode = 0;              // 0 when loaded, else an NSURLErrorDomain code
    long status = 0;                 // the HTTP status (200 for a file)
    std::string url;                 // where the body came from, after redirects
    std::string contentType;         // lower case, without parameters; may be empty
    std::string charset;             // the type's charset parameter, lower case; may be empty
    std::vector<unsigned char> body; // what the server sent, also with an error status
};

// An asynchronous load; cancel() (main thread) drops its answer and ends the transfer soon.
class Task {
public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false}; // set by cancel(), read by the worker
};

// Loads url on a worker thread; done runs once on the main run loop with the answer,
// unless the task was cancelled before then. Any scheme but http, https and file
// fails with NSURLErrorUnsupportedURL (delivered the same way).
std::shared_ptr<Task> load(const std::string& url, const Limits& limits, std::function<void(Response)> done);

// The same, blocking, on the calling thread; cancel (may be null) aborts the transfer.
Response fetch(const std::string& url, const Limits& limits, const std::atomic<bool>* cancel = nullptr);

// relative resolved against base (both may be anything; empty when no URL results).
std::string resolve(const std::string& base, const std::string& relative);
// url without its "#fragment"; the fragment alone (without '#'), empty when none.
std::string withoutFragment(const std::string& url);
std::string fragmentOf(const std::string& url);

// The number of loads whose worker still runs.
size_t activeLoads();

} // namespace urlloader
