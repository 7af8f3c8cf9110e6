#include "ThumbnailLoader.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// A regular file of at most maxBytes, opened for reading; null otherwise. O_NONBLOCK keeps
// a FIFO put in the folder from stopping the worker, O_NOFOLLOW a link from leading out.
std::FILE* openPicture(const std::string& hostPath, size_t maxBytes) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

// The processors this process may run on: a taskset or a container's limit counts, where
// the machine's total would share each of them among several decoders, and a picture in
// the middle of decoding holds back the ones after it.
unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

ThumbnailLoader::ThumbnailLoader(std::vector<std::string> devicePaths, int sidePixels, double scale, Delivery onMain,
                                 unsigned workers)
    : side_(sidePixels), scale_(scale), shared_(std::make_shared<Shared>(devicePaths.size())) {
    paths_.reserve(devicePaths.size());
    for (const auto& p : devicePaths) paths_.push_back(device::path(p));
    shared_->onMain = std::move(onMain);
    if (workers == 0) workers = std::clamp(usableProcessors(), 1u, 8u);
    workers = std::min<unsigned>(workers, static_cast<unsigned>(std::max<size_t>(paths_.size(), 1)));
    for (unsigned i = 0; i < workers && !paths_.empty(); ++i) workers_.emplace_back([this] { work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
    shared_->stopped = true;
    for (auto& t : workers_) t.join();
}

size_t ThumbnailLoader::delivered() const { return shared_->delivered; }

void ThumbnailLoader::prefer(size_t first, size_t end) { shared_->queue.prefer(first, end); }

void ThumbnailLoader::work() {
    NSRunLoop* main = NSRunLoop::mainRunLoop();
    for (;;) {
        if (shared_->stopped) return;
        std::optional<size_t> taken = shared_->queue.take();
        if (!taken) return;
        const size_t i = *taken;
        objc::Strong<UIImage> thumb;
        // Read as it decodes: a worker never holds a whole file.
        if (std::FILE* f = openPicture(paths_[i], kMaxFileBytes)) {
            thumb = UIImage::thumbnailWithFile(f, side_, scale_);
            std::fclose(f);
        }
        main->post([shared = shared_, i, thumb = std::move(thumb)]() mutable {
            if (shared->stopped) return;
            ++shared->delivered;
            if (shared->onMain) shared->onMain(i, std::move(thumb));
        });
    }
}
