#pragma once
// The blocking download behind NSData::dataWithContentsOfURL (libcurl).
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace download {

struct Limits {
    long timeoutSeconds; // the whole transfer, connection included
    size_t maxBytes;     // a larger body is a failure
};
// The build's limits (PARLUME_DOWNLOAD_TIMEOUT_S, PARLUME_DOWNLOAD_MAX_BYTES).
Limits defaultLimits();

// The body of an http, https or file URL; nothing on any failure (see NSData).
// A file URL's path is a device path.
std::optional<std::vector<unsigned char>> fetch(std::string_view url, const Limits& limits = defaultLimits());

} // namespace download
