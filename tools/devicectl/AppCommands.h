#pragma once
// devicectl's commands for apps on the device: launch, home, type, key, tap --text and ui.
#include "platform/springboard/ControlProtocol.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devicectl {

// Runs cmd when it is one of these commands (setting *status to the exit status: 0, 1 on
// failure, 2 on a usage error) and returns true; false when cmd is another command.
bool runAppCommand(const std::string& root, const std::string& cmd, const std::vector<std::string>& args, int* status);
// Asks SpringBoard one request. While it does not answer but the device's supervisor
// runs (bringing SpringBoard back after a respring or a crash), asks again until timeout
// seconds have passed; nullopt when no SpringBoard answered by then.
std::optional<sbcontrol::Reply> askAcrossRestarts(const std::string& root, const std::string& line, double timeout);

// Their lines of the usage text.
void appUsage(std::FILE* to);

// Text from outside (bulletins, views) made safe for a terminal, on one line:
// backslashes, NUL, line ends, tabs, other C0 and C1 controls, DEL and bytes
// that are not UTF-8 escaped (\\, \0, \n, \t, \r, \xHH, \u00HH); with quotes
// set, '"' becomes \" too. Valid UTF-8 text stays as it is.
std::string escapedText(std::string_view text, bool quotes = false);

} // namespace devicectl
