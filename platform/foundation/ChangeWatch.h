#pragma once
// Tells a reader whether anything it read from device paths may have changed since,
// so that what it made of them can be kept until then. One inotify instance watches
// the root, every folder on the way to each path and the entry at its end: the kernel
// queues a change as part of the call that makes it, so a change made before a look
// shows at that look. While nothing changed, a look is one read that finds nothing.
//
// Not seen, as by any inotify reader: writes through a shared memory mapping, and a
// file system mounted over a watched folder.
#include <cstdint>
#include <memory>
#include <string_view>

namespace device {

class ChangeWatch {
public:
    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // A number that stays the same while nothing watched changed. The first look after
    // a change (or after the device root was replaced, or in a child after fork) gives a
    // greater one: what was read before is to be read again, and its paths watched
    // again (a watch of what is still watched costs little).
    uint64_t generation();

    // Watches the device path: the root, each folder on the way and the entry at the
    // end, for entries made, removed or renamed in those folders and for changes of
    // their attributes or of the entry's content. A part that does not exist is
    // watched through the folder above it, whose new entry shows. False when the path
    // cannot be watched so (a symbolic link on the way or at the end, a relative path,
    // no root, no inotify): then what is read from it must not be kept.
    bool watch(std::string_view devicePath);

private:
    struct State;
    std::unique_ptr<State> state_; // the instance, its root and its count
};

} // namespace device
