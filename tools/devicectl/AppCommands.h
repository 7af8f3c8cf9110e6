#pragma once
// devicectl's commands for apps on the device: launch, home, type, key, tap --text and ui.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace devicectl {

// Each returns the exit status: 0, or 1 after saying why. Their arguments are checked
// already (CommandTable).
// launch, type, key and press: the one argument goes to SpringBoard as it is.
int sendToFront(const std::string& root, const std::string& cmd, const std::string& argument);
// home: the home screen.
int goHome(const std::string& root);
// ui [--json]: the front process's view tree, as text or as JSON.
int showTree(const std::string& root, bool json);
// tap --text TEXT [--index K]: taps the index-th visible view showing text, front to back.
int tapShowing(const std::string& root, const std::string& text, long index);

// Their lines of the usage text.
void appUsage(std::FILE* to);

// Text from outside (bulletins, views) made safe for a terminal, on one line:
// backslashes, NUL, line ends, tabs, other C0 and C1 controls, DEL and bytes
// that are not UTF-8 escaped (\\, \0, \n, \t, \r, \xHH, \u00HH); with quotes
// set, '"' becomes \" too. Valid UTF-8 text stays as it is.
std::string escapedText(std::string_view text, bool quotes = false);

} // namespace devicectl
