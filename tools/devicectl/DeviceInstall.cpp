#include "DeviceInstall.h"

#include "DeviceRoot.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace devicectl {

namespace {

// Signals only this device's processes: their ids are in the device's /var/run,
// and a recorded id is trusted only while that process still has the name.
constexpr const char* kKillallScript = R"SH(#!/bin/sh
# killall [-SIGNAL] NAME...: signals the processes of this device with that name.
root=$(cd "$(dirname "$0")/../.." && pwd -P)
sig=TERM
case "$1" in
  -[A-Za-z0-9]*) sig=${1#-}; shift ;;
esac
if [ $# -eq 0 ]; then
  echo "usage: killall [-SIGNAL] NAME..." >&2
  exit 2
fi
lock="$root/var/run/launchd.lock"
holds() {
  for f in /proc/"$1"/fd/*; do
    [ "$(readlink "$f" 2>/dev/null)" = "$lock" ] && return 0
  done
  return 1
}
parent() {
  s=$(cat /proc/"$1"/stat 2>/dev/null) || return 1
  set -- ${s##*) }
  echo "$2"
}
found=1
for name in "$@"; do
  case "$name" in */*|.*|'') continue ;; esac
  file="$root/var/run/$name.pid"
  [ -f "$file" ] || continue
  pid=$(cat "$file" 2>/dev/null)
  case "$pid" in ''|*[!0-9]*) continue ;; esac
  comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
  short=$(printf '%.15s' "$name")
  [ "$comm" = "$short" ] || continue
  holds "$pid" || holds "$(parent "$pid")" || continue
  kill -s "$sig" "$pid" 2>/dev/null && found=0
done
if [ $found -ne 0 ]; then
  echo "No matching processes were found" >&2
fi
exit $found
)SH";

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes bytes to a device path through a temporary in its folder (as the device
// reaches that folder), given its mode before the rename: the entry at the target,
// a link included, is replaced and never followed.
// The error is the target's host path and errno's text.
foundation::Result<void> writeIntoDevice(const std::string& devicePath, const unsigned char* data, size_t size, unsigned mode) {
    device::Location at(devicePath);
    const int dir = at.parent();
    if (dir < 0) return foundation::errnoError(device::path(devicePath));
    const std::string tmp = std::string(".") + at.name() + ".tmp." + std::to_string(::getpid());
    ::unlinkat(dir, tmp.c_str(), 0);
    foundation::UniqueFd fd(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return foundation::errnoError(device::path(devicePath));
    bool ok = writeAll(fd.get(), data, size) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    ok = fd.close().ok() && ok;
    if (ok && ::renameat(dir, tmp.c_str(), dir, at.name()) == 0) return foundation::success();
    foundation::Error error = foundation::errnoError(device::path(devicePath));
    ::unlinkat(dir, tmp.c_str(), 0);
    return error;
}

// Sets a device folder's mode, the folder reached inside the root.
void setFolderMode(const std::string& devicePath, mode_t mode) {
    foundation::UniqueFd fd(device::Location(devicePath).open(O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fchmod(fd.get(), mode);
}

// Copies a host folder's files and folders (links in the host folder followed, as the
// build's bundle may hold them) to a new device folder.
bool copyTree(const fs::path& from, const std::string& devicePath) {
    if (!NSFileManager::defaultManager()->createDirectoryAtPath(devicePath, false)) return false;
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string to = devicePath + "/" + it->path().filename().string();
        fs::file_status st = fs::status(it->path(), ec);
        if (ec) return false;
        if (fs::is_directory(st)) {
            if (!copyTree(it->path(), to)) return false;
        } else if (fs::is_regular_file(st)) {
            if (!copyIntoDevice(it->path().string(), to, static_cast<unsigned>(st.permissions()) & 07777)) return false;
        }
    }
    return !ec;
}

} // namespace

bool copyIntoDevice(const std::string& from, const std::string& devicePath, unsigned mode) {
    std::optional<std::vector<unsigned char>> bytes = fileio::readRegularFile(from, SIZE_MAX - 1);
    return bytes && writeIntoDevice(devicePath, bytes->data(), bytes->size(), mode).ok();
}

foundation::Result<void> prepareDevice() {
    const char* folders[] = {
        "/var/mobile/Library/Preferences/Parlume",
        "/Library/MobileSubstrate/DynamicLibraries",
        "/var/mobile/Media/Photos",
        "/var/run",
        "/var/log",
        "/usr/bin",
        "/tmp",
    };
    NSFileManager* files = NSFileManager::defaultManager();
    for (const char* f : folders) {
        if (!files->createDirectoryAtPath(f, true)) return foundation::errnoError(device::path(f), errno ? errno : ENOTDIR);
        setFolderMode(f, 0755);
    }
    const std::string_view script = kKillallScript;
    return writeIntoDevice("/usr/bin/killall", reinterpret_cast<const unsigned char*>(script.data()), script.size(), 0755);
}

bool installExtension(const std::string& name) {
    std::string lib = libraryFolder();
    std::error_code ec;
    std::string dylib = lib + "/" + name + ".dylib";
    std::string filter = (installedLayout() ? dataFolder() : lib) + "/" + name + ".plist";
    if (!fs::is_regular_file(dylib, ec) || !fs::is_regular_file(filter, ec)) return false;
    const std::string dir = "/Library/MobileSubstrate/DynamicLibraries";
    // Its strings, when built: without them it speaks its English texts.
    const std::string catalogueFolder = "/locale/en/LC_MESSAGES";
    const std::string catalogue = catalogueFolder + "/Localizable.mo";
    std::string strings = (installedLayout() ? dataFolder() : lib) + "/" + name + ".bundle" + catalogue;
    if (fs::is_regular_file(strings, ec)) {
        const std::string bundle = "/Library/Application Support/" + name + "/" + name + ".bundle";
        if (NSFileManager::defaultManager()->createDirectoryAtPath(bundle + catalogueFolder, true))
            copyIntoDevice(strings, bundle + catalogue, 0644);
    }
    // The library goes first so that the filter never names a missing file.
    return NSFileManager::defaultManager()->createDirectoryAtPath(dir, true) &&
           copyIntoDevice(dylib, dir + "/" + name + ".dylib", 0755) && copyIntoDevice(filter, dir + "/" + name + ".plist", 0644);
}

bool installApp(const std::string& name) {
    std::error_code ec;
    const fs::path from = fs::path(dataFolder()) / (name + ".app");
    if (!fs::is_regular_file(from / "Info.plist", ec)) return false;
    NSFileManager* files = NSFileManager::defaultManager();
    const std::string apps = "/Applications";
    const std::string freshName = "." + name + ".app.new", oldName = "." + name + ".app.old";
    const std::string fresh = apps + "/" + freshName, old = apps + "/" + oldName;
    if (!files->createDirectoryAtPath(apps, true)) return false;
    files->removeItemAtPath(fresh);
    files->removeItemAtPath(old);
    bool ok = copyTree(from, fresh);
    // Installed, the program is kept with the other binaries, apart from the bundle's resources.
    const fs::path program = fs::path(libraryFolder()) / name;
    if (ok && !files->fileExistsAtPath(fresh + "/" + name) && fs::is_regular_file(program, ec))
        ok = copyIntoDevice(program.string(), fresh + "/" + name, 0755);
    if (!ok) {
        files->removeItemAtPath(fresh);
        return false;
    }
    // Renamed within /Applications as the device reaches it: the entry at the target,
    // whatever it is (a link out of the device included), moves aside and goes.
    device::Location at(apps + "/" + name + ".app");
    const int dir = at.parent();
    const bool hadOld = dir >= 0 && ::renameat(dir, at.name(), dir, oldName.c_str()) == 0;
    if (dir < 0 || ::renameat(dir, freshName.c_str(), dir, at.name()) != 0) {
        if (hadOld) ::renameat(dir, oldName.c_str(), dir, at.name());
        files->removeItemAtPath(fresh);
        return false;
    }
    files->removeItemAtPath(old);
    return true;
}

bool removeExtension(const std::string& name) {
    bool removed = false;
    for (const char* suffix : {".plist", ".dylib"}) {
        device::Location at("/Library/MobileSubstrate/DynamicLibraries/" + name + suffix);
        if (at.parent() >= 0 && ::unlinkat(at.parent(), at.name(), 0) == 0) removed = true;
    }
    return removed;
}

} // namespace devicectl
