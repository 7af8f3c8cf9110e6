#pragma once
// A run loop: timers, work posted from any thread, file descriptors to watch
// and observers that run once per pass. One main loop per process (the main
// thread's); other threads get their own from currentRunLoop().
//
// The clock is real (a monotonic clock, in seconds) unless a test switches it
// to manual: then time moves only through advance(), which runs exactly what
// falls due, in time order, without sleeping.
#include "platform/objc/Runtime.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class NSTimer;

class NSRunLoop : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSRunLoop)
public:
    NSRunLoop();
    ~NSRunLoop() override;

    // The process's main loop; never null, never freed.
    static NSRunLoop* mainRunLoop();
    // The main loop on the main thread, the calling thread's own loop elsewhere.
    static NSRunLoop* currentRunLoop();

    // Seconds on this loop's clock.
    double now() const;
    // Switches to a manual clock that stands at start until advance() moves it.
    void useManualClock(double start = 0);
    // Back to the real clock (timers keep their due times relative to now()).
    void useRealClock();
    bool usesManualClock() const;

    // Manual clock: moves now() forward by seconds. Posted work runs first; then
    // each timer due by the end, in order of due time (the clock standing at
    // each due time as it fires; a timer scheduled or rescheduled meanwhile
    // joins if it falls due too); posted work, readable descriptors and the
    // observers run after each due time and once more at the end. With the real
    // clock it runs the loop for that long (runUntil(now() + seconds)).
    void advance(double seconds);

    // Runs fn on the loop's thread at its next pass; any thread; wakes the loop.
    void post(std::function<void()> fn);
    // Runs passes until now() reaches deadline or stop() is called; between passes
    // it sleeps in poll() until the next timer, posted work or a readable
    // descriptor. With the manual clock, idle waits are skipped: the clock jumps
    // to the next due timer (never past deadline).
    void runUntil(double deadline);
    // Runs until stop(). With the manual clock it jumps from timer to timer and
    // blocks only when no timer is left (then a post or a descriptor wakes it).
    void run();
    // Makes run()/runUntil() return after the current pass (or the next one to
    // start, when none is running); any thread.
    void stop();
    // One pass without waiting: posted work, due timers, readable descriptors, observers.
    void runOnce();

    // Schedules a timer (the loop keeps it until it is invalidated or a one-shot
    // fires). Called by NSTimer's scheduled constructors.
    void addTimer(NSTimer* timer);
    // Timers currently scheduled (valid ones).
    size_t timerCount() const;
    // The due time of the earliest valid one-shot timer (repeating ones are left out),
    // +infinity when none: how soon a pending one-off event happens.
    double nextOneShotDueTime() const;

    // fn runs once per pass, after due timers and posted work. The id removes it.
    uint64_t addObserver(std::function<void()> fn);
    void removeObserver(uint64_t id);
    // onReadable runs on the loop when fd is readable (or hung up); one callback per fd.
    void addFileDescriptor(int fd, std::function<void()> onReadable);
    void removeFileDescriptor(int fd);

private:
    friend class NSTimer;
    struct Due {
        double when;    // due time on this loop's clock
        uint64_t order; // scheduling order, breaks ties
        bool operator<(const Due& o) const { return when != o.when ? when < o.when : order < o.order; }
    };
    void removeTimer(NSTimer* timer);
    void rescheduleLocked(NSTimer* timer, double when);
    bool runPosted();
    // Fires the earliest timer due at or before limit; false when there is none.
    bool fireOneDue(double limit, bool moveManualClock);
    void pollDescriptors(int timeoutMs);
    void runObservers();
    double nextDueTime() const; // +infinity when none
    double realNow() const;
    void wake();

    mutable std::mutex mutex_;                            // guards everything below
    std::map<Due, objc::Strong<NSTimer>> timers_;         // scheduled, by due time
    uint64_t nextOrder_ = 0;                              // next Due::order
    std::vector<std::function<void()>> posted_;           // work waiting to run
    std::map<uint64_t, std::function<void()>> observers_; // id -> pass observer
    uint64_t nextObserver_ = 1;                           // next observer id
    std::map<int, std::function<void()>> descriptors_;    // fd -> readable callback
    bool manual_ = false;                                 // the clock is manual
    double manualNow_ = 0;                                // manual clock's time
    double realOffset_ = 0;                               // added to the monotonic clock
    bool stopped_ = false;                                // stop() was called
    int wakeFd_ = -1;                                     // eventfd that ends a poll()
};
