#pragma once
// The bash completion of devicectl, written from its command table.
#include <string>
#include <vector>

namespace devicectldocs {

// The script for share/bash-completion/completions/devicectl: commands and their
// options and words from the table, the given preference names after prefs set|unset,
// and, read from the device when completing, the bundle identifiers of its apps after
// launch and post --app.
std::string bashCompletion(const std::vector<std::string>& settingNames);

} // namespace devicectldocs
