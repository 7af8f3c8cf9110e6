// Kept in its own file so that the compiler can neither guess the target of the virtual call
// nor inline the plain one.
#include "RuntimeBenchVirtual.h"

namespace {
struct VirtualImpl : VirtualBase {
    long value(long x) override { return x + 1; }
};
} // namespace

VirtualBase* makeVirtualImpl() { return new VirtualImpl; }

long plainValue(long x) { return x + 1; }
