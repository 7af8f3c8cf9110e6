#include "MobileGestalt.h"

#include "Device.h"
#include "FileIO.h"

#include <climits>
#include <unistd.h>

namespace {

// True for well-formed UTF-8.
bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the sequence length: 0xE2 gives 3, while a bare continuation byte
        // such as 0x80 gives 0 and is rejected.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += len;
    }
    return true;
}

std::string hostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    // One byte is held back so that the zero-filled buffer stays terminated even when the name is
    // cut short.
    if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

} // namespace

objc::Strong<NSString> MGCopyAnswer(std::string_view question) {
    if (question != "ComputerName") return nullptr;
    device::Location at(kComputerNameDevicePath);
    if (auto text = fileio::readOpenedFileText(at.open(fileio::kReadFlags), fileio::maxTextFileBytes())) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' ' || text->back() == '\t'))
            text->pop_back();
        if (!text->empty() && text->size() <= 1024 && validUtf8(*text)) return NSString::string(*text);
    }
    return NSString::string(hostName());
}
