#pragma once
// devicectl's commands for apps on the device: launch, home, type, key, tap --text and ui.
#include <cstdio>
#include <string>
#include <vector>

namespace devicectl {

// Runs cmd when it is one of these commands (setting *status to the exit status: 0, 1 on
// failure, 2 on a usage error) and returns true; false when cmd is another command.
bool runAppCommand(const std::string& root, const std::string& cmd, const std::vector<std::string>& args, int* status);
// Their lines of the usage text.
void appUsage(std::FILE* to);

} // namespace devicectl
