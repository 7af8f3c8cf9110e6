#pragma once
// boot's installs into the device: its folders, its /usr/bin/killall, the app and the
// extension. Everything is written into the current device root (device::root()) where
// the device's own links lead inside it, so that a folder or file of the device that is
// a link to the host never receives a copy. The sources are host files of the build or
// the installed prefix.
#include "platform/foundation/Result.h"

#include <string>

namespace devicectl {

// Creates the device's folders (mode 0755) and installs its /usr/bin/killall; the error
// names the host path that failed and why.
foundation::Result<void> prepareDevice();

// Copies <libraryFolder>/<name>.dylib and its filter <name>.plist (from dataFolder) into the device's
// DynamicLibraries when the build has them, with the extension's strings; true when installed.
bool installExtension(const std::string& name);
// Installs or updates the app bundle <dataFolder>/<name>.app as the device's
// /Applications/<name>.app (with its program from libraryFolder when the bundle has none,
// as installed): copied beside it, then renamed into place, so a launch never finds half a
// bundle. True when installed; false when the build has no such bundle.
bool installApp(const std::string& name);
// Removes an installed extension; true when something was removed.
bool removeExtension(const std::string& name);

// Copies a host file to a device path by writing a temporary beside the target and
// renaming it over, so a running process that maps the old file keeps its copy intact.
bool copyIntoDevice(const std::string& from, const std::string& devicePath, unsigned mode);

} // namespace devicectl
