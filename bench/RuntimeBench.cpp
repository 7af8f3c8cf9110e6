// Message sending against a plain and a virtual call, hooked sends, class lookup and hook
// installation. The call benchmarks time a batch of independent calls per iteration, each
// on its own argument, the results summed (ns_per_call): what a call costs the processor,
// not the latency of a chain in which each call waits for the one before (a chain through
// the argument measures only the addition: the lookup and the call run ahead of it).
// Receiver and selector are hidden from the compiler at every call, so that no part of a
// lookup is hoisted out of the loop, as none is at a real call site.
#include "platform/objc/Runtime.h"
#include "platform/substrate/Substrate.h"

#include "RuntimeBenchVirtual.h"

#include <benchmark/benchmark.h>

#include <array>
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

constexpr int kBatch = 1024;

// Arguments the compiler cannot see through.
const std::vector<long>& arguments() {
    static const std::vector<long> args = [] {
        std::vector<long> a(kBatch);
        for (int i = 0; i < kBatch; ++i) a[i] = (i * 7919L) % 1000;
        return a;
    }();
    return args;
}

// v, as far as the optimiser knows, recomputed here.
template <class T>
T opaque(T v) {
    asm volatile("" : "+r"(v));
    return v;
}

// Runs call(receiver, argument) kBatch times an iteration, each receiver picked by the
// argument from the eight given (one object may be given eight times).
template <class R, class Call>
void callBatches(benchmark::State& state, const std::array<R, 8>& receivers, Call call) {
    const std::vector<long>& args = arguments();
    long sum = 0;
    for (auto _ : state) {
        for (long a : args) sum += call(opaque(receivers[static_cast<size_t>(a & 7)]), a);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(double(kBatch), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class T>
std::array<T, 8> eightOf(T v) {
    std::array<T, 8> a;
    a.fill(v);
    return a;
}

// The floor: a call to a function in another file, which the compiler cannot inline.
void BM_PlainCall(benchmark::State& state) {
    callBatches(state, eightOf(0), [](int, long x) { return plainValue(x); });
}
BENCHMARK(BM_PlainCall);

void BM_VirtualCall(benchmark::State& state) {
    VirtualBase* v = makeVirtualImpl();
    callBatches(state, eightOf(v), [](VirtualBase* r, long x) { return r->value(x); });
    delete v;
}
BENCHMARK(BM_VirtualCall);

void BM_CachedSend(benchmark::State& state) {
    auto c = make<Counter>();
    SEL s = sel("value:");
    callBatches(state, eightOf(static_cast<Object*>(c.get())), [s](Object* r, long x) { return send<long>(r, opaque(s), x); });
}
BENCHMARK(BM_CachedSend);

void BM_HookedSendCallingPrevious(benchmark::State& state) {
    static Class* cls = [] {
        Class* k = objc_allocateClassPair(Counter::classObject(), "HookedCounter");
        MSHookMessageEx(k, sel("value:"), imp(&hookedValue), &g_previous);
        return k;
    }();
    auto c = class_createInstance(cls);
    SEL s = sel("value:");
    callBatches(state, eightOf(c.get()), [s](Object* r, long x) { return send<long>(r, opaque(s), x); });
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
