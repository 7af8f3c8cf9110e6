#pragma once
// devicectl's commands that need the heavy libraries (pictures for the sample apps and
// photos, the speech journal, the preference store) live in devicectl_media.so, opened
// on first use so that the other commands start without loading those libraries.
#include <cstddef>
#include <string>
#include <vector>

// The module's entry points, looked up by these names.
extern "C" {
// Boot's work on the device's files once its folders exist: removes temporaries that
// killed writers left behind and, on a fresh device, installs the sample apps and photos.
// 0, or 1 after saying why on stderr.
int devicectl_media_prepareBoot(const char* root, int fresh);
// Boot's installs into the device (DeviceInstall.h): its folders and killall, the app,
// and the extension when withExtension is set (else it is removed). 0, or 1 after saying why on stderr.
int devicectl_media_install(const char* root, const char* app, const char* extension, int withExtension);
// Calls each(text, size, context) for every sentence of the device's speech journal
// spoken at or after since (seconds since 1970), oldest first; 0.
int devicectl_media_spoken(const char* root, double since, void (*each)(const char* text, size_t size, void* context),
                           void* context);
// prefs with its arguments: the exit status; usage errors go to usageError, whose result is returned.
int devicectl_media_prefs(const char* root, int argc, const char* const* argv, int (*usageError)(const char* reason));
}

namespace devicectl {

// File name of the module, found in libraryFolder() or, failing that, beside the program.
inline constexpr const char* kMediaModule = "devicectl_media.so";

// The entry points above through the module, opened on first use. When it cannot be
// opened they say so on stderr and return 1.
int mediaPrepareBoot(const std::string& root, bool fresh);
int mediaInstall(const std::string& root, const std::string& app, const std::string& extension, bool withExtension);
int mediaSpoken(const std::string& root, double since, void (*each)(const char* text, size_t size, void* context), void* context);
int mediaPrefs(const std::string& root, const std::vector<std::string>& args, int (*usageError)(const char* reason));

} // namespace devicectl
