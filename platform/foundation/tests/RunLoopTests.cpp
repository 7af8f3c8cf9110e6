#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using objc::Strong;
using objc::operator""_sel;

namespace {

// Live Ticker instances, counted by the constructor and destructor, so a test can see when a timer
// lets go of its target.
int g_targetsAlive = 0;

class Ticker : public objc::NSObject {
    OBJC_CLASS_DECLARE(Ticker)
public:
    Ticker() { ++g_targetsAlive; }
    ~Ticker() override { --g_targetsAlive; }
    void tick() { times.push_back(NSRunLoop::mainRunLoop()->now()); }
    void tickWith(NSTimer* t) {
        lastTimer = t;
        ++withTimer;
    }
    std::vector<double> times;
    NSTimer* lastTimer = nullptr;
    int withTimer = 0;
};

// The names must match the selectors the tests pass. The colon in "tickWith:" declares one
// argument, which receives the timer; "tick" takes none.
void Ticker::registerMethods(objc::ClassBuilder<Ticker>& b) {
    b.method<&Ticker::tick>("tick");
    b.method<&Ticker::tickWith>("tickWith:");
}
OBJC_CLASS_DEFINE(Ticker, objc::NSObject)

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { loop->useManualClock(0); }
    void TearDown() override { loop->advance(1e6); } // let one-shots go; repeaters are invalidated by each test
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
};

TEST_F(RunLoopTest, ARepeatingTimerTicksExactlyWhenDue) {
    auto target = objc::make<Ticker>();
    auto t = NSTimer::scheduledTimerWithTimeInterval(0.1, target, "tick"_sel, nullptr, true);
    ASSERT_TRUE(t);
    EXPECT_TRUE(objc::send<bool>(t, "isValid"_sel));
    loop->advance(1.0);
    ASSERT_EQ(target->times.size(), 10u);
    // 0.1 has no exact binary form, so the times are compared with a small tolerance.
    for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(target->times[i], 0.1 * double(i + 1), 1e-9) << i;
    EXPECT_DOUBLE_EQ(loop->now(), 1.0);
    // 1.05 is short of the eleventh tick at 1.1, so the count stays at 10; the next half step
    // reaches it.
    loop->advance(0.05);
    EXPECT_EQ(target->times.size(), 10u);
    loop->advance(0.05);
    EXPECT_EQ(target->times.size(), 11u);
    // Many small steps make the same ticks as one big one.
    for (int i = 0; i < 100; ++i) loop->advance(0.01);
    // The hundred steps take the clock from 1.1 to about 2.1 and add ten ticks, at 1.2 to 2.1: 11
    // + 10 = 21.
    EXPECT_EQ(target->times.size(), 21u);
    objc::send<void>(t, "invalidate"_sel);
    EXPECT_FALSE(t->isValid());
    loop->advance(5);
    EXPECT_EQ(target->times.size(), 21u);
}

TEST_F(RunLoopTest, TimersFireInTimeOrderAndOneShotsOnce) {
    std::vector<std::string> order;
    auto slow = NSTimer::scheduledTimerWithTimeInterval(0.3, false, [&](NSTimer*) { order.push_back("once@0.3"); });
    auto fast = NSTimer::scheduledTimerWithTimeInterval(
        0.25, true, [&](NSTimer*) { order.push_back("rep@" + std::to_string(int(loop->now() * 100 + 0.5))); });
    loop->advance(0.8);
    EXPECT_EQ(order, (std::vector<std::string>{"rep@25", "once@0.3", "rep@50", "rep@75"}));
    EXPECT_FALSE(slow->isValid());
    EXPECT_TRUE(fast->isValid());
    fast->invalidate();
    EXPECT_EQ(loop->timerCount(), 0u);
}

TEST_F(RunLoopTest, TheTimerKeepsItsTargetUntilInvalidated) {
    int before = g_targetsAlive;
    Strong<NSTimer> t;
    {
        auto target = objc::make<Ticker>();
        // The same object is both target and userInfo, so the timer has to drop both references
        // before the Ticker can die.
        t = NSTimer::scheduledTimerWithTimeInterval(0.5, target, "tickWith:"_sel, target, true);
        EXPECT_EQ(t->userInfo(), target.get());
    }
    // The local reference ended with the block above, so the timer is what keeps the Ticker alive
    // here.
    EXPECT_EQ(g_targetsAlive, before + 1);
    loop->advance(1.0);
    Ticker* target = static_cast<Ticker*>(t->userInfo());
    EXPECT_EQ(target->withTimer, 2) << "a v@:@ method is sent the timer";
    EXPECT_EQ(target->lastTimer, t.get());
    // The last references go here, so the raw target pointer dangles from now on and must not be
    // read again.
    t->invalidate();
    EXPECT_EQ(g_targetsAlive, before);
    EXPECT_EQ(t->userInfo(), nullptr);

    // The run loop alone keeps an unreferenced scheduled timer alive.
    int ticks = 0;
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer*) { ++ticks; });
    loop->advance(0.1);
    EXPECT_EQ(ticks, 1);
}

TEST_F(RunLoopTest, ATimerCanInvalidateItselfAndScheduleOthers) {
    int ticks = 0, inner = 0;
    NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer* self) {
        if (++ticks == 3) {
            // The third tick comes at 0.3, so the new timer is due at 0.5, still inside the
            // advance to 1.0.
            self->invalidate();
            // Scheduled within the same advance and due within it: it runs too.
            NSTimer::scheduledTimerWithTimeInterval(0.2, false, [&](NSTimer*) { ++inner; });
        }
    });
    loop->advance(1.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(inner, 1);
}

TEST_F(RunLoopTest, PostedWorkAndObserversRun) {
    std::vector<std::string> log;
    uint64_t id = loop->addObserver([&] { log.push_back("pass"); });
    std::thread other([&] { loop->post([&] { log.push_back("posted"); }); });
    // Joining first guarantees that the work is queued before the advance starts, which makes the
    // order checked below certain.
    other.join();
    NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer*) { log.push_back("timer"); });
    loop->advance(1.0);
    // The observer captures log by reference and the main loop outlives this test, so it has to be
    // removed before log is destroyed.
    loop->removeObserver(id);
    loop->advance(1.0);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "posted");
    EXPECT_EQ(log[1], "timer");
    EXPECT_EQ(log[2], "pass");
    EXPECT_EQ(log.back(), "pass");
}

TEST(RunLoopRealClock, PostingFromAnotherThreadWakesASleepingLoop) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useRealClock();
    int got = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) loop->post([&] { ++got; });
        loop->post([&] { loop->stop(); });
    });
    double start = loop->now();
    loop->runUntil(start + 30); // returns at the stop, long before the deadline
    worker.join();
    EXPECT_EQ(got, 100);
    EXPECT_LT(loop->now() - start, 10.0);
}

TEST(RunLoopRealClock, RealTimersAndDescriptors) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useRealClock();
    int ticks = 0;
    auto t = NSTimer::scheduledTimerWithTimeInterval(0.01, true, [&](NSTimer*) { ++ticks; });
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string read;
    loop->addFileDescriptor(fds[0], [&] {
        char c;
        // One byte is taken per call, so "ok" needs two calls: the loop must call again while
        // unread data remains.
        if (::read(fds[0], &c, 1) == 1) read += c;
        if (read == "ok") loop->stop();
    });
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "ok", 2), 2); });
    loop->runUntil(loop->now() + 30);
    writer.join();
    EXPECT_EQ(read, "ok");
    // The two bytes may have stopped the first run before 0.01 s had passed. This second run gives
    // the timer time to fire.
    loop->runUntil(loop->now() + 0.05);
    EXPECT_GE(ticks, 1);
    t->invalidate();
    // The loop must forget the descriptor before it is closed, since the system may hand the same
    // number out again.
    loop->removeFileDescriptor(fds[0]);
    close(fds[0]);
    close(fds[1]);
    loop->useManualClock(0);
}

TEST(RunLoopRealClock, ATimerThatFallsDueDuringAPassIsNotSleptThrough) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useRealClock();
    // Each tick takes longer than the interval, so the next tick is already due when
    // the pass ends; the loop must go on at once, not wait for outside work.
    int ticks = 0;
    auto slow = NSTimer::scheduledTimerWithTimeInterval(0.01, true, [&](NSTimer*) {
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    });
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        // The watchdog waits about 3 s in short naps, so it ends soon after done is set. If the
        // loop slept through its timer, the watchdog stops it and the elapsed-time check fails
        // instead of the test hanging.
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) loop->post([&] { loop->stop(); });
    });
    double start = loop->now();
    loop->runUntil(start + 0.3);
    done = true;
    watchdog.join();
    slow->invalidate();
    EXPECT_LT(loop->now() - start, 1.0);
    // At 15 ms a tick, 0.3 s has room for about 20; requiring 8 leaves slack for a busy machine.
    EXPECT_GE(ticks, 8);
    loop->useManualClock(0);
}

TEST(RunLoopThreads, OtherThreadsHaveTheirOwnLoop) {
    NSRunLoop* mine = nullptr;
    // The join makes mine readable here. The thread that owned the loop has ended, so the pointer
    // is compared and not dereferenced.
    std::thread([&] { mine = NSRunLoop::currentRunLoop(); }).join();
    EXPECT_NE(mine, NSRunLoop::mainRunLoop());
    EXPECT_EQ(NSRunLoop::currentRunLoop(), NSRunLoop::mainRunLoop());
}

} // namespace
