#pragma once
// Method hooking and the loader that maps extension libraries into a process.
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>
#include <vector>

// Makes replacement the implementation of sel on cls at once (for instances and
// subclasses) and stores the previous one in *previous. A method that cls only
// inherits is hooked on cls alone; previous is then the inherited implementation.
void MSHookMessageEx(objc::Class* cls, objc::SEL sel, objc::IMP replacement, objc::IMP* previous);

namespace substrate {

// Who the loader is loading for.
struct ProcessIdentity {
    std::string executable; // the process's executable name, e.g. "SpringBoard"
    std::string bundleId;   // its bundle identifier, e.g. "com.apple.springboard"; may be empty
};

// Whether a filter property list selects the process; false for anything malformed.
bool filterSelects(const std::vector<unsigned char>& plistBytes, const ProcessIdentity& who);

// Reads every *.plist in dir (sorted by name) and dlopens the library of the same
// base name (".dylib") for each filter that selects the process. Every filter gets
// one line on standard error: the library loaded, not selected, or skipped and why.
// Returns the paths of the libraries opened.
std::vector<std::string> loadLibraries(const std::string& dir, const ProcessIdentity& who);

} // namespace substrate
