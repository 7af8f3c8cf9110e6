// Message sending against a virtual call, hooked sends, class lookup and hook installation.
#include "platform/objc/Runtime.h"
#include "platform/substrate/Substrate.h"

#include "RuntimeBenchVirtual.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace objc;

namespace {


class Counter : public NSObject {
    OBJC_CLASS_DECLARE(Counter)
public:
    // Does the same work as the virtual implementation, x + 1, so the timings differ by the way of
    // calling. The benchmarks feed the result back in, which makes each call wait for the one
    // before.
    long value(long x) { return x + 1; }
};
void Counter::registerMethods(ClassBuilder<Counter>& b) { b.method<&Counter::value>("value:"); }
OBJC_CLASS_DEFINE(Counter, NSObject)

IMP g_previous;
// Replaces value: and passes the call on through g_previous, which MSHookMessageEx fills; a hooked
// send thus costs the send plus one direct call.
long hookedValue(Object* self, SEL cmd, long x) { return callImp<long>(g_previous, self, cmd, x); }

void BM_VirtualCall(benchmark::State& state) {
    VirtualBase* v = makeVirtualImpl();
    // Hides where the pointer came from, so the call in the loop stays a virtual one.
    benchmark::DoNotOptimize(v);
    long x = 0;
    for (auto _ : state) {
        x = v->value(x);
        benchmark::DoNotOptimize(x);
    }
    delete v;
}
BENCHMARK(BM_VirtualCall);

void BM_CachedSend(benchmark::State& state) {
    auto c = make<Counter>();
    SEL s = sel("value:");
    long x = 0;
    for (auto _ : state) {
        x = send<long>(c, s, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CachedSend);

void BM_HookedSendCallingPrevious(benchmark::State& state) {
    // Static because the library may run this function several times while it settles the
    // iteration count. Hooking the class again would put hookedValue itself into g_previous, and
    // it would call itself without end. The hook sits on a subclass, so BM_CachedSend still
    // measures an unhooked Counter.
    static Class* cls = [] {
        Class* k = objc_allocateClassPair(Counter::classObject(), "HookedCounter");
        MSHookMessageEx(k, sel("value:"), imp(&hookedValue), &g_previous);
        return k;
    }();
    auto c = class_createInstance(cls);
    SEL s = sel("value:");
    long x = 0;
    for (auto _ : state) {
        x = send<long>(c, s, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_HookedSendCallingPrevious);

void BM_GetClassByName(benchmark::State& state) {
    // Registers 40 more classes, once per process, so the lookup does not run against a nearly
    // empty table.
    static bool filled = [] {
        for (int i = 0; i < 40; ++i) objc_allocateClassPair(NSObject::classObject(), "Filler" + std::to_string(i));
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    for (auto _ : state) benchmark::DoNotOptimize(objc_getClass("Counter"));
}
BENCHMARK(BM_GetClassByName);

long noop(Object*, SEL) { return 0; }

void BM_Install28Hooks(benchmark::State& state) {
    std::vector<SEL> sels;
    for (int i = 0; i < 28; ++i) sels.push_back(sel("method" + std::to_string(i)));
    std::vector<IMP> slots(28);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Class* cls = objc_allocateClassPair(NSObject::classObject(), "Hooks" + std::to_string(round++));
        // Selectors 0 to 13 get a method while the timing is paused, so the timed hooks have
        // something to replace; 14 to 27 are added in the timed part. The encoding "q@:" matches
        // noop: a long result, then self and the selector.
        for (int i = 0; i < 14; ++i) class_addMethod(cls, sels[i], imp(&noop), "q@:");
        state.ResumeTiming();
        for (int i = 0; i < 14; ++i) MSHookMessageEx(cls, sels[i], imp(&noop), &slots[i]);
        for (int i = 14; i < 28; ++i) class_addMethod(cls, sels[i], imp(&noop), "q@:");
    }
}
BENCHMARK(BM_Install28Hooks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
