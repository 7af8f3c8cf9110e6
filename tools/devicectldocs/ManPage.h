#pragma once
// devicectl(1), written from the program's own usage text.
#include <string>

namespace devicectldocs {

// The manual page in roff: the usage text (what devicectl --help prints) as its
// COMMANDS, with the sections around it; version goes into the title line.
std::string manPage(const std::string& usage, const std::string& version);

} // namespace devicectldocs
