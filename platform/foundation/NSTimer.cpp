#include "NSTimer.h"

#include "NSRunLoop.h"

#include <string_view>

using objc::Object;
using objc::Strong;

OBJC_CLASS_DEFINE(NSTimer, objc::NSObject)

void NSTimer::registerMethods(objc::ClassBuilder<NSTimer>& b) {
    b.method<&NSTimer::invalidate>("invalidate");
    b.method<&NSTimer::isValid>("isValid");
    b.method<&NSTimer::fire>("fire");
    b.method<&NSTimer::timeInterval>("timeInterval");
}

namespace {
constexpr double kMinInterval = 0.0001;
} // namespace

Strong<NSTimer> NSTimer::timerWithTimeInterval(double interval, bool repeats, std::function<void(NSTimer*)> fn) {
    if (!fn) return nullptr;
    auto t = objc::make<NSTimer>();
    // The comparison is written so that NaN fails it too: 0, a negative interval and NaN all
    // become 0.0001.
    t->interval_ = interval >= kMinInterval ? interval : kMinInterval;
    t->repeats_ = repeats;
    t->fn_ = std::move(fn);
    return t;
}

Strong<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, std::function<void(NSTimer*)> fn) {
    Strong<NSTimer> t = timerWithTimeInterval(interval, repeats, std::move(fn));
    if (t) NSRunLoop::currentRunLoop()->addTimer(t);
    return t;
}

Strong<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, Object* target, objc::SEL selector, Object* userInfo,
                                                        bool repeats) {
    if (!target || !selector) return nullptr;
    auto t = objc::make<NSTimer>();
    t->interval_ = interval >= kMinInterval ? interval : kMinInterval;
    t->repeats_ = repeats;
    t->target_ = Strong<Object>(target);
    t->selector_ = selector;
    t->userInfo_ = Strong<Object>(userInfo);
    NSRunLoop::currentRunLoop()->addTimer(t);
    return t;
}

bool NSTimer::isValid() const { return valid_.load(std::memory_order_acquire); }

void NSTimer::invalidate() {
    if (!valid_.exchange(false, std::memory_order_acq_rel)) return;
    Strong<NSTimer> self(this); // the loop may hold the last reference
    Strong<Object> target = std::move(target_);
    Strong<Object> info = std::move(userInfo_);
    std::function<void(NSTimer*)> fn = std::move(fn_);
    if (loop_) loop_->removeTimer(this);
    // target, info and fn go here, after the loop has let go.
}

void NSTimer::fire() {
    if (!isValid()) return;
    Strong<NSTimer> self(this);
    tick();
    // For a one-shot, tick() has normally invalidated already, and this call then returns at its
    // first line.
    if (!repeats_) invalidate();
}

void NSTimer::tick() {
    if (!isValid()) return;
    Strong<NSTimer> self(this);
    if (fn_) {
        auto fn = fn_; // the function may invalidate the timer and so free fn_
        fn(this);
    } else if (target_) {
        Strong<Object> target = target_;
        objc::Method* m = objc::class_lookupMethod(target->isa, selector_);
        if (!m) objc::fatalMessage("does not respond to timer selector", target, selector_);
        std::string_view types = m->types;
        if (types == "v@:") objc::send<void>(target, selector_);
        else if (types == "v@:@") objc::send<void>(target, selector_, static_cast<Object*>(this));
        else if (types == "@@:") objc::send<Strong<Object>>(target, selector_);
        else if (types == "@@:@") objc::send<Strong<Object>>(target, selector_, static_cast<Object*>(this));
        else if (types == "B@:") objc::send<bool>(target, selector_);
        else if (types == "B@:@") objc::send<bool>(target, selector_, static_cast<Object*>(this));
        else objc::fatalMessage("cannot be sent a timer selector with these types", target, selector_, types);
    }
    if (!repeats_) invalidate();
}
