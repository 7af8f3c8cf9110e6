#pragma once
// A timer on a run loop: one-shot or repeating, sending a selector to a target
// through the runtime or calling a function.
#include "platform/objc/Runtime.h"

#include <atomic>
#include <functional>

class NSRunLoop;

class NSTimer : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSTimer)
public:
    NSTimer() = default;

    // Scheduled on the current run loop, first due interval seconds from now
    // (intervals under 0.1 ms count as 0.1 ms). At every tick the selector is
    // sent to target: a "v@:" method is sent nothing, a method taking one
    // object ("v@:@") is sent the timer; the result, if any, is dropped. The
    // timer retains target and userInfo until it is invalidated (a one-shot
    // invalidates itself after firing). Null for a null target or selector.
    static objc::Strong<NSTimer> scheduledTimerWithTimeInterval(double interval, objc::Object* target, objc::SEL selector,
                                                                objc::Object* userInfo, bool repeats);
    // The same with a function called with the timer.
    static objc::Strong<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, std::function<void(NSTimer*)> fn);
    // An unscheduled timer; NSRunLoop::addTimer schedules it.
    static objc::Strong<NSTimer> timerWithTimeInterval(double interval, bool repeats, std::function<void(NSTimer*)> fn);

    // Runtime: "invalidate". No further ticks; releases target, userInfo and
    // the function at once; the run loop lets go of the timer. Any thread.
    void invalidate();
    // Runtime: "isValid".
    bool isValid() const;
    // Runtime: "fire". Fires now, outside the schedule (a one-shot is then invalidated).
    void fire();
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    objc::Object* userInfo() const { return userInfo_.get(); }
    // The next due time on its run loop's clock.
    double fireDate() const { return fireDate_; }

private:
    friend class NSRunLoop;
    void tick(); // one scheduled firing, on the loop's thread

    double interval_ = 0;                 // seconds between ticks
    bool repeats_ = false;                // false: one-shot
    std::atomic<bool> valid_{true};       // cleared by invalidate()
    objc::Strong<objc::Object> target_;   // receiver of selector_
    objc::SEL selector_ = nullptr;        // sent at every tick
    objc::Strong<objc::Object> userInfo_; // handed to whoever asks
    std::function<void(NSTimer*)> fn_;    // the function form
    NSRunLoop* loop_ = nullptr;           // where it is scheduled, if anywhere
    double fireDate_ = 0;                 // next due time
    double base_ = 0;                     // the time ticks count from
    uint64_t ticks_ = 0;                  // scheduled ticks so far
};
