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

} // namespace device
