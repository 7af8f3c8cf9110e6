#include "Download.h"

#include "URLLoader.h"

#include <string>

#ifndef PARLUME_DOWNLOAD_TIMEOUT_S
#define PARLUME_DOWNLOAD_TIMEOUT_S 15
#endif
#ifndef PARLUME_DOWNLOAD_MAX_BYTES
#define PARLUME_DOWNLOAD_MAX_BYTES 8388608
#endif

namespace download {

Limits defaultLimits() { return Limits{PARLUME_DOWNLOAD_TIMEOUT_S, static_cast<size_t>(PARLUME_DOWNLOAD_MAX_BYTES)}; }

std::optional<std::vector<unsigned char>> fetch(std::string_view url, const Limits& limits) {
    // The web loader's transfer, on this thread, with its redirect limit.
    urlloader::Limits loading{static_cast<double>(limits.timeoutSeconds), limits.maxBytes,
                              urlloader::defaultLimits().maxRedirects};
    urlloader::Response r = urlloader::fetch(std::string(url), loading);
    // An HTTP error status fails too: its body is the server's page about the error.
    if (r.errorCode != 0 || r.status >= 400) return std::nullopt;
    return std::move(r.body);
}

} // namespace download
