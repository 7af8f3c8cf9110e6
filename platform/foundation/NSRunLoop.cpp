#include "NSRunLoop.h"

#include "NSTimer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

using objc::Strong;

OBJC_CLASS_DEFINE(NSRunLoop, objc::NSObject)

void NSRunLoop::registerMethods(objc::ClassBuilder<NSRunLoop>& b) { b.method<&NSRunLoop::stop>("stop"); }

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A due time within this of a limit counts as reached, so that ten ticks of
// 0.1 s fit exactly into 1.0 s despite rounding.
constexpr double kSlack = 1e-9;

// On Linux the main thread's id equals the process id.
bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }
} // namespace

NSRunLoop::NSRunLoop() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

NSRunLoop::~NSRunLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

NSRunLoop* NSRunLoop::mainRunLoop() {
    static NSRunLoop* const main = objc::make<NSRunLoop>().leak();
    return main;
}

NSRunLoop* NSRunLoop::currentRunLoop() {
    if (onMainThread()) return mainRunLoop();
    // The thread's reference goes away when the thread ends, so the returned pointer must not be
    // kept beyond that without a reference of its own.
    thread_local Strong<NSRunLoop> own = objc::make<NSRunLoop>();
    return own.get();
}

double NSRunLoop::realNow() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double NSRunLoop::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return manual_ ? manualNow_ : realNow() + realOffset_;
}

void NSRunLoop::useManualClock(double start) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The old time has to be read before the switch, since every due time moves by start - was: at
    // 100, a timer due at 103 is due at 3 after a switch to 0.
    double was = manual_ ? manualNow_ : realNow() + realOffset_;
    manual_ = true;
    manualNow_ = start;
    // Timers keep their distance from now.
    std::map<Due, Strong<NSTimer>> moved;
    for (auto& [due, t] : timers_) {
        double when = due.when - was + start;
        t->fireDate_ = when;
        // Later ticks are computed from base_, so it moves along; otherwise the second tick would
        // land on the old time scale.
        t->base_ += start - was;
        // Keeping the order number lets timers with equal due times still fire in the order they
        // were scheduled.
        moved.emplace(Due{when, due.order}, std::move(t));
    }
    timers_ = std::move(moved);
}

void NSRunLoop::useRealClock() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this return, a call on the real clock would set it to whatever manualNow_ last held.
    if (!manual_) return;
    manual_ = false;
    // The real clock continues from the manual time.
    realOffset_ = manualNow_ - realNow();
}

bool NSRunLoop::usesManualClock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return manual_;
}

void NSRunLoop::wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    // The eventfd keeps its count until it is read, so a wake sent just before poll() starts still
    // ends that poll() at once.
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;
}

void NSRunLoop::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    wake();
}

void NSRunLoop::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag stays up until runUntil() sees it after a pass and clears it.
        stopped_ = true;
    }
    wake();
}

void NSRunLoop::addTimer(NSTimer* timer) {
    if (!timer || !timer->isValid()) return;
    Strong<NSTimer> keep(timer);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timer->loop_ && timer->loop_ != this) return; // scheduled elsewhere already
        if (timer->loop_ == this) return;
        timer->loop_ = this;
        double t = manual_ ? manualNow_ : realNow() + realOffset_;
        timer->base_ = t;
        timer->ticks_ = 0;
        rescheduleLocked(timer, t + timer->interval_);
    }
    wake();
}

void NSRunLoop::rescheduleLocked(NSTimer* timer, double when) {
    timer->fireDate_ = when;
    // The fresh order number makes each key unique, so emplace cannot drop a timer whose due time
    // is already taken. A repeating timer also queues behind others due at the same time.
    timers_.emplace(Due{when, nextOrder_++}, Strong<NSTimer>(timer));
}

void NSRunLoop::removeTimer(NSTimer* timer) {
    Strong<NSTimer> last; // released after the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.get() == timer) {
                last = std::move(it->second);
                timers_.erase(it);
                break;
            }
        }
    }
}

size_t NSRunLoop::timerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& [due, t] : timers_) n += t->isValid() ? 1 : 0;
    return n;
}

double NSRunLoop::nextOneShotDueTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [due, t] : timers_)
        if (t->isValid() && !t->repeats()) return due.when;
    return kInfinity;
}

uint64_t NSRunLoop::addObserver(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t id = nextObserver_++;
    // An empty fn still uses up an id; removing that id later does nothing.
    if (fn) observers_.emplace(id, std::move(fn));
    return id;
}

void NSRunLoop::removeObserver(uint64_t id) {
    // Declared before the lock and so destroyed after it: whatever the callback captured may call
    // into the loop while it is torn down.
    std::function<void()> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = observers_.find(id);
    if (it == observers_.end()) return;
    gone = std::move(it->second);
    observers_.erase(it);
}

void NSRunLoop::addFileDescriptor(int fd, std::function<void()> onReadable) {
    if (fd < 0 || !onReadable) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        descriptors_[fd] = std::move(onReadable);
    }
    wake();
}

void NSRunLoop::removeFileDescriptor(int fd) {
    // Outlives the lock for the same reason as in removeObserver().
    std::function<void()> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = descriptors_.find(fd);
    if (it == descriptors_.end()) return;
    gone = std::move(it->second);
    descriptors_.erase(it);
}

bool NSRunLoop::runPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole batch means that work posted by these functions waits for the next
        // call, so a function that reposts itself cannot trap the loop here.
        work.swap(posted_);
    }
    for (auto& fn : work) fn();
    return !work.empty();
}

bool NSRunLoop::fireOneDue(double limit, bool moveManualClock) {
    Strong<NSTimer> timer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (;;) {
            if (timers_.empty()) return false;
            auto it = timers_.begin();
            if (!it->second->isValid()) {
                timers_.erase(it);
                continue;
            }
            if (it->first.when > limit + kSlack) return false;
            timer = std::move(it->second);
            double when = it->first.when;
            timers_.erase(it);
            if (manual_ && moveManualClock) manualNow_ = std::max(manualNow_, std::min(when, limit));
            if (timer->repeats_) {
                // The next tick counts from the first, so that rounding does not drift;
                // ticks already missed on a late real clock are skipped.
                double t = manual_ ? manualNow_ : realNow() + realOffset_;
                uint64_t k = ++timer->ticks_;
                double next = timer->base_ + static_cast<double>(k + 1) * timer->interval_;
                if (!manual_ && next <= t) {
                    uint64_t skip = static_cast<uint64_t>(std::floor((t - timer->base_) / timer->interval_));
                    timer->ticks_ = skip;
                    next = timer->base_ + static_cast<double>(skip + 1) * timer->interval_;
                }
                rescheduleLocked(timer.get(), next);
            }
            break;
        }
    }
    timer->tick();
    return true;
}

void NSRunLoop::pollDescriptors(int timeoutMs) {
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fds.reserve(descriptors_.size() + 1);
        if (wakeFd_ >= 0) fds.push_back(pollfd{wakeFd_, POLLIN, 0});
        for (const auto& [fd, cb] : descriptors_) fds.push_back(pollfd{fd, POLLIN, 0});
    }
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0) return;
    for (const pollfd& p : fds) {
        if (!p.revents) continue;
        if (p.fd == wakeFd_) {
            uint64_t v;
            ssize_t r = ::read(wakeFd_, &v, sizeof v);
            (void)r;
            continue;
        }
        std::function<void()> cb;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = descriptors_.find(p.fd);
            if (it == descriptors_.end()) continue; // removed by an earlier callback
            cb = it->second;
        }
        cb();
    }
}

void NSRunLoop::runObservers() {
    std::vector<std::function<void()>> fns;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fns.reserve(observers_.size());
        // Copies let observers add or remove observers during the pass; such changes take effect
        // from the next one.
        for (const auto& [id, fn] : observers_) fns.push_back(fn);
    }
    for (auto& fn : fns) fn();
}

double NSRunLoop::nextDueTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [due, t] : timers_)
        if (t->isValid()) return due.when;
    return kInfinity;
}

void NSRunLoop::runOnce() {
    runPosted();
    // The limit is read once, so timers that fall due while others tick wait for the next pass and
    // cannot starve the steps below.
    double t = now();
    while (fireOneDue(t, false)) {}
    // Picks up what the ticks posted, so it is done before the observers run.
    runPosted();
    pollDescriptors(0);
    runObservers();
}

void NSRunLoop::advance(double seconds) {
    if (!usesManualClock()) {
        runUntil(now() + seconds);
        return;
    }
    // Written as a negation so that NaN counts as 0 too.
    if (!(seconds >= 0)) seconds = 0;
    double target = now() + seconds;
    runPosted();
    for (;;) {
        // Read anew each round, because callbacks may have scheduled something earlier. Advancing
        // from 0 by 5 with timers at 2 and 4 makes a pass at 2, one at 4 and a last one at 5.
        double next = nextDueTime();
        if (next > target + kSlack) break;
        // Everything due at this moment, then one pass of the rest.
        while (fireOneDue(std::min(next, target), true)) {}
        runPosted();
        pollDescriptors(0);
        runObservers();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Covers the stretch after the last due time; max() keeps the clock from going back if a
        // callback advanced it further.
        manualNow_ = std::max(manualNow_, target);
    }
    runPosted();
    pollDescriptors(0);
    runObservers();
}

void NSRunLoop::runUntil(double deadline) {
    for (;;) {
        runOnce();
        double t = now();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) {
                stopped_ = false;
                return;
            }
            if (!posted_.empty()) continue;
        }
        if (t >= deadline) return;
        double next = std::min(nextDueTime(), deadline);
        if (usesManualClock()) {
            if (next == kInfinity) {
                pollDescriptors(-1); // only a post, a stop or a descriptor can wake us
                continue;
            }
            // Idle waits are skipped: the clock jumps to the next due time.
            if (next > t) {
                std::lock_guard<std::mutex> lock(mutex_);
                manualNow_ = next;
            }
            continue;
        }
        // A timer may have fallen due while this pass ran; poll() takes any negative
        // timeout as "forever", so an overdue timer must mean no wait at all.
        double wait = next - t;
        int ms = wait == kInfinity ? -1 : static_cast<int>(std::ceil(std::clamp(wait, 0.0, 3600.0) * 1000));
        pollDescriptors(ms);
    }
}

void NSRunLoop::run() { runUntil(kInfinity); }
