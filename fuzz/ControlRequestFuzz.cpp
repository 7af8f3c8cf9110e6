// Requests arriving on a device's control socket: parsing never crashes, and
// whatever it accepts formats back into a line it accepts the same way.
#include "platform/springboard/ControlProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    sbcontrol::ParseResult r = sbcontrol::parseRequest(line);
    if (r.request) {
        std::string_view word = line.substr(0, line.find(' '));
        if (!word.empty() && word.back() == '\n') word.remove_suffix(1);
        sbcontrol::ParseResult again = sbcontrol::parseRequest(sbcontrol::formatLine(word, r.request->fields));
        if (!again.request || again.request->fields != r.request->fields || again.request->command != r.request->command ||
            again.request->numbers != r.request->numbers)
            std::abort();
    }
    sbcontrol::parseReply(line);
    return 0;
}
