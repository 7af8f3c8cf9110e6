// Kept in its own file so that the compiler cannot guess the target of the virtual call.
#include "RuntimeBenchVirtual.h"

namespace {
struct VirtualImpl : VirtualBase {
    long value(long x) override { return x + 1; }
};
} // namespace

VirtualBase* makeVirtualImpl() { return new VirtualImpl; }
