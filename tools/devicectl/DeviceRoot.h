#pragma once
// A device's folder on the host: where it is, its layout, its installed pieces
// and the process ids its supervisor records in /var/run.
#include "platform/foundation/Result.h"
#include "platform/foundation/UniqueFd.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace devicectl {

// --root if given, else $PARLUME_DEVICE_ROOT, else the platform's default root
// (device::defaultDeviceRoot()); made absolute.
std::string resolveRoot(const std::optional<std::string>& flag);

// The host path of a device path ("/var/run/x" -> root + "/var/run/x").
std::string hostPath(const std::string& root, const std::string& devicePath);

// Folder holding this program.
std::string programFolder();
// The product's folders, found from this program's place: in a build tree SpringBoard
// sits beside devicectl in bin/, the libraries (platform, extension, media module) in
// lib/ and Parlume.app at the top; in an installed prefix the programs and libraries
// are in lib/parlume/ and the architecture-independent files (the bundle's resources,
// the extension's filter) in share/parlume/, so any prefix works.
bool installedLayout();
std::string libraryFolder();
std::string dataFolder();
// Host path of the SpringBoard program.
std::string springBoardProgram();

// Whether the device has never been set up (no /Applications yet).
bool isNewDevice(const std::string& root);
// The first of the device's /var, /var/run and /var/log that is a symbolic link, else
// empty. devicectl and the supervisor keep their locks, pid files and logs there by host
// path, so boot refuses a device whose link there could lead them out of it.
std::string linkedRunFolder(const std::string& root);
// The pid recorded in /var/run/<name>.pid if that process still runs under that
// name and belongs to this device (it or its parent holds the device's
// /var/run/launchd.lock open, as this device's supervisor does); else 0.
pid_t livePid(const std::string& root, const std::string& name);
// Whether a process has the host file open (compared by device and inode).
bool holdsOpen(pid_t pid, const std::string& hostFile);

// Device path of the file the supervisor holds open and locked for its whole life.
inline constexpr const char* kSupervisorLock = "/var/run/launchd.lock";
// Device path of the file boot locks while it starts the device, so boots run one at a time.
inline constexpr const char* kBootLock = "/var/run/boot.lock";
// Opens (creating) a device lock file and takes its exclusive flock, waiting for it
// when wait is set. The lock is held while the descriptor (close-on-exec) is; the error
// is "cannot lock <host path>: <errno's text>".
foundation::Result<foundation::UniqueFd> lockDeviceFile(const std::string& root, const char* devicePath, bool wait);
// Writes /var/run/<name>.pid atomically; removes it for pid 0.
bool writePid(const std::string& root, const std::string& name, pid_t pid);

} // namespace devicectl
