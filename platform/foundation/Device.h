#pragma once
// The device root: the folder that stands for "/" of the simulated device.
// Every absolute device path the system uses ("/var/mobile/...", "/usr/bin/killall")
// is resolved inside it; the root "/" means the real paths.
#include <string>
#include <string_view>

namespace device {

// The current root, without a trailing slash unless it is "/". Chosen on first
// use from PARLUME_DEVICE_ROOT, else defaultRoot(), unless configure() or
// setRoot() ran before. Set it before other threads start.
const std::string& root();
// Replaces the root; an empty text means defaultRoot(), a relative one is made absolute.
void setRoot(std::string root);
// $XDG_DATA_HOME/parlume/device, or ~/.local/share/parlume/device.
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

// A device path as the *at system calls take it: a directory and a path relative
// to it, so that a call walks only the device's own path as it would on the phone.
// An absolute path is resolved against rootDescriptor() with "." and ".." resolved
// lexically (the root itself is "."); a relative path is taken against the
// current directory as it stands; while the root cannot be opened, the host path.
class Location {
public:
    explicit Location(std::string_view devicePath);
    Location(const Location&) = delete;
    Location& operator=(const Location&) = delete;
    int dir() const { return dir_; }             // a directory descriptor or AT_FDCWD
    const char* path() const { return path_; }   // NUL-terminated, relative to dir()

private:
    void hold(std::string_view p);
    int dir_;               // what path_ is relative to
    const char* path_;      // inline_ or spill_
    std::string spill_;     // the path when it does not fit inline_
    char inline_[192];      // most paths, without an allocation
};

} // namespace device
