#include "ManPage.h"

#include <sstream>

namespace devicectldocs {

namespace {

// A line of text as roff shows it: backslashes and minus signs escaped, and a line that
// would read as a request (a leading dot or quote) made plain.
std::string roffLine(const std::string& line) {
    std::string out;
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out = "\\&";
    for (char c : line) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

} // namespace

std::string manPage(const std::string& usage, const std::string& version) {
    std::ostringstream out;
    out << ".\\\" Written by the build from devicectl --help; not to be edited.\n"
        << ".TH DEVICECTL 1 \"\" \"Parlume " << version << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "devicectl \\- boot, drive and shut down a Parlume device\n"
        << ".SH SYNOPSIS\n"
        << ".B devicectl\n"
        << "[\\fB\\-\\-root\\fR \\fIDIR\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << "A device is a folder, the device root, in which a simulated phone keeps its files: its home-screen\n"
        << "process SpringBoard, with the ParlumePro extension loaded, and the Parlume configuration app.\n"
        << ".B devicectl\n"
        << "boots it, drives it as a finger and a keyboard would, reads what it shows and says, and shuts it down.\n"
        << "Booted with \\fB\\-\\-notification\\-server\\fR, SpringBoard serves the desktop's notifications\n"
        << "(org.freedesktop.Notifications on the session bus).\n"
        << ".SH COMMANDS\n"
        << ".nf\n";
    std::istringstream lines(usage);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        // The first line is the synopsis above.
        if (first && line.rfind("usage:", 0) == 0) {
            first = false;
            continue;
        }
        first = false;
        out << roffLine(line) << "\n";
    }
    out << ".fi\n"
        << ".SH ENVIRONMENT\n"
        << ".TP\n.B PARLUME_DEVICE_ROOT\nThe device root when \\fB\\-\\-root\\fR is not given.\n"
        << ".TP\n.B XDG_DATA_HOME\nWithout either, the device root is \\fI$XDG_DATA_HOME/parlume/device\\fR "
           "(\\fI~/.local/share/parlume/device\\fR).\n"
        << ".TP\n.B DBUS_SESSION_BUS_ADDRESS\nThe session bus a notification server serves on (else "
           "\\fI$XDG_RUNTIME_DIR/bus\\fR).\n"
        << ".SH FILES\n"
        << ".TP\n.I ROOT/var/log/\nThe device's logs (launchd.log, SpringBoard.log) and its speech journal.\n"
        << ".TP\n.I ROOT/var/mobile/Library/Preferences/Parlume/\nThe settings that \\fBprefs\\fR shows and changes.\n"
        << ".SH EXIT STATUS\n"
        << "0 on success, 1 when the device or a command fails, 2 for a usage error.\n"
        << ".SH SEE ALSO\n"
        << ".BR notify\\-send (1),\n.BR systemctl (1)\n";
    return out.str();
}

} // namespace devicectldocs
