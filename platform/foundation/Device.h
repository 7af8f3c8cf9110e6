#pragma once
// The device root: the folder that stands for "/" of the simulated device.
// Every absolute device path the system uses ("/var/mobile/...", "/usr/bin/killall")
// is resolved inside it; the root "/" means the real paths.
#include "platform/foundation/UniqueFd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// The current root, without a trailing slash unless it is "/". Chosen on first
// use from PARLUME_DEVICE_ROOT, else defaultRoot(), unless configure() or
// setRoot() ran before. Set it before other threads start.
const std::string& root();
// Replaces the root; an empty text means defaultRoot(), a relative one is made absolute.
void setRoot(std::string root);
// $XDG_DATA_HOME/parlume/device, or ~/.local/share/parlume/device (DefaultDeviceRoot.h).
std::string defaultRoot();
// Consumes "--root DIR" or "--root=DIR" from argv (shifting the rest down and
// lowering argc), else takes PARLUME_DEVICE_ROOT, else defaultRoot(). Call at the
// start of main, before anything reads a device path.
void configure(int& argc, char** argv);

// The host path of an absolute device path: the root followed by the device path
// with "." and ".." resolved lexically, so that "/.." stays at the device's "/"
// as it does on a real file system. A relative path is returned unchanged; with
// the root "/" an absolute path is returned unchanged too.
std::string path(std::string_view devicePath);

// A directory descriptor of the root, opened on first use and held for the
// process's life (setRoot() points the same descriptor at the new root); -1 while
// the root cannot be opened (it does not exist yet).
int rootDescriptor();

// Opens a path relative to a root descriptor as openat(2) would, except that no
// step of the walk leaves the root: ".." stops at it and a symbolic link, the last
// component's included (unless O_NOFOLLOW), resolves against it, an absolute link
// from the root as it would on the device (openat2 with RESOLVE_IN_ROOT; where the
// kernel lacks that, a walk of one component at a time with O_NOFOLLOW that does
// the same). The descriptor, or -1 with errno set.
int openBeneath(int rootFd, const char* path, int flags, unsigned mode = 0);
// Makes openBeneath walk itself even where the kernel resolves in the root, so that
// tests cover the walk on every kernel.
void forceWalkForTesting(bool walk);

// The host path of what a device path leads to, every link on the way resolved
// inside the root as openBeneath() walks it (so the result lies in the root and
// has no links); nothing when the path leads nowhere. For what needs a host path
// (running a program, a bundle's folder). A relative path is returned unchanged.
std::optional<std::string> resolvedPath(std::string_view devicePath);

// The device path of a host path inside the root as root() spells it ("/" for the
// root itself); nothing for a path outside it or a relative one. With it a host path
// that a bundle hands out is read the way a device path is, inside the root.
std::optional<std::string> devicePathOf(std::string_view hostPath);

// The whole regular file at a host path, as fileio::readRegularFile reads it, except
// that a path inside the root is read as that device path: a bundle's file linked out
// of the device is not read. Nothing for what readRegularFile refuses too.
std::optional<std::vector<unsigned char>> readHostFile(const std::string& hostPath, size_t maxBytes);

// Opens a host path as open(2) would, except that a path inside the root is opened
// as that device path (Location::open), so that no link in the device leads out of
// it; a path outside the root is opened as it stands. For code that keeps host paths
// of the device (a store's file, the speech journal's). The descriptor, or -1 with errno set.
int openHostPath(const std::string& hostPath, int flags, unsigned mode = 0);
// Makes the folder at a host path and its missing parents (mode 0755 before the
// umask), a path inside the root each in its parent as reached inside the root. True
// when a folder (or a link to one inside the root) is there afterwards.
bool makeHostFolders(const std::string& hostPath);

// A device path as the *at system calls take it. An absolute path is resolved
// against rootDescriptor() with "." and ".." resolved lexically (the root itself is
// "."); a relative path is taken against the current directory as it stands; while
// the root cannot be opened, the host path.
// dir() and path() are that lexical form; a call that walks them as they stand
// follows links out of the root, so file calls go through open() (the whole path,
// kept inside the root) or parent() and name() (the entry itself: its folder opened
// inside the root, and its last name, for calls that do not follow a last link:
// creating, renaming, removing, fstatat with AT_SYMLINK_NOFOLLOW).
class Location {
public:
    explicit Location(std::string_view devicePath);
    Location(const Location&) = delete;
    Location& operator=(const Location&) = delete;
    int dir() const { return dir_; }           // a directory descriptor or AT_FDCWD
    const char* path() const { return path_; } // NUL-terminated, relative to dir()

    // openat(dir(), path(), flags, mode) kept inside the device root (openBeneath).
    int open(int flags, unsigned mode = 0) const;
    // The folder that holds the entry, opened inside the root on first use and closed
    // with the location; -1 when it cannot be reached (errno says why).
    int parent() const;
    // The entry's last name ("." for the root itself), relative to parent().
    const char* name() const;

private:
    void hold(std::string_view p);
    int dir_;                                  // what path_ is relative to
    const char* path_;                         // inline_ or spill_
    std::string spill_;                        // the path when it does not fit inline_
    char inline_[192];                         // most paths, without an allocation
    mutable int parent_ = -2;                  // -2 until parent() ran, then a descriptor or -1
    mutable foundation::UniqueFd ownedParent_; // parent_ when this location opened it
    mutable std::string name_;                 // the last name once parent() or name() ran
};

} // namespace device
