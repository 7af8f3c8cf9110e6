#pragma once
// The local time as the status bars and the lock screen's clock show it.
#include <ctime>
#include <string>

namespace springboard {

// The local time now, formatted by strftime (e.g. "%H:%M").
inline std::string clockText(const char* format) {
    time_t now = ::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[64];
    size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

} // namespace springboard
