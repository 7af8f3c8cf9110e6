#pragma once
// The owner of a file descriptor: it closes the descriptor once, when it goes out
// of scope or is reset, so that no error branch has to remember to. Move-only; -1
// means "owns nothing" and is never closed.
#include "platform/foundation/Result.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace foundation {

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    // Takes fd (which may be -1, as a failed open returns it).
    explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    // The descriptor, still owned here (-1 when empty).
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it; this owner is empty afterwards.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes the descriptor held (if any) and takes fd instead. errno is kept, so
    // that an error path can report the call that failed rather than the close.
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    void reset(int fd = -1) noexcept {
        int old = std::exchange(fd_, fd < 0 ? -1 : fd);
        if (old >= 0 && old != fd_) {
            int saved = errno;
            ::close(old);
            errno = saved;
        }
    }

    // Closes the descriptor now and reports what close() said: for a file just
    // written, its last chance to report a lost write-back. Empty afterwards; closing
    // an empty owner succeeds.
    Result<void> close() {
        int fd = release();
        if (fd < 0 || ::close(fd) == 0) return success();
        return errnoError("close");
    }

private:
    int fd_ = -1;
};

struct DirStreamClose {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};
// A directory stream (closedir on the way out).
using DirStream = std::unique_ptr<DIR, DirStreamClose>;

// A stream over the folder fd is open on. The stream takes the descriptor over
// (closedir closes it); on failure fd is closed here. Null for an empty fd.
inline DirStream openDirStream(UniqueFd fd) {
    if (!fd) return nullptr;
    DIR* d = ::fdopendir(fd.get());
    if (d) fd.release();
    return DirStream(d);
}

} // namespace foundation
