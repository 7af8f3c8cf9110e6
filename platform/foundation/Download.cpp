#include "Download.h"

#include "Device.h"
#include "FileIO.h"

#include <curl/curl.h>
#include <string>

#ifndef PARLUME_DOWNLOAD_TIMEOUT_S
#define PARLUME_DOWNLOAD_TIMEOUT_S 15
#endif
#ifndef PARLUME_DOWNLOAD_MAX_BYTES
#define PARLUME_DOWNLOAD_MAX_BYTES 8388608
#endif

namespace download {

namespace {

struct Sink {
    std::vector<unsigned char> body;   // received so far
    size_t maxBytes;                   // more aborts the transfer
};

size_t onData(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    if (s->body.size() + len > s->maxBytes) return 0;   // 0 makes curl fail the transfer
    s->body.insert(s->body.end(), p, p + len);
    return len;
}

bool initialised() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// Scheme and decoded path of a URL, through libcurl's parser.
bool parse(std::string_view url, std::string& scheme, std::string& path) {
    CURLU* u = curl_url();
    if (!u) return false;
    std::string text(url);
    bool ok = curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
    char* s = nullptr;
    char* p = nullptr;
    if (ok) ok = curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK;
    if (ok && curl_url_get(u, CURLUPART_PATH, &p, CURLU_URLDECODE) == CURLUE_OK && p) path = p;
    if (s) scheme = s;
    curl_free(s);
    curl_free(p);
    curl_url_cleanup(u);
    return ok;
}

} // namespace

Limits defaultLimits() { return Limits{PARLUME_DOWNLOAD_TIMEOUT_S, static_cast<size_t>(PARLUME_DOWNLOAD_MAX_BYTES)}; }

std::optional<std::vector<unsigned char>> fetch(std::string_view url, const Limits& limits) {
    std::string scheme, path;
    if (!parse(url, scheme, path)) return std::nullopt;
    if (scheme == "file") {
        // Read by the platform's reader: inside the device root, never blocking on
        // a FIFO and never reading anything but a regular file.
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
        device::Location at(path);
        auto body = fileio::readOpenedFile(at.open(fileio::kReadFlags), limits.maxBytes);
        if (!body) return std::nullopt;
        return body;
    }
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (!initialised()) return std::nullopt;
    CURL* c = curl_easy_init();
    if (!c) return std::nullopt;
    Sink sink{{}, limits.maxBytes};
    std::string text(url);
    curl_easy_setopt(c, CURLOPT_URL, text.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) return std::nullopt;
    return std::move(sink.body);
}

} // namespace download
