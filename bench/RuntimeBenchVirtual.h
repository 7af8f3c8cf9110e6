#pragma once
struct VirtualBase {
    virtual ~VirtualBase() = default;
    virtual long value(long x) = 0;
};
VirtualBase* makeVirtualImpl();
long plainValue(long x);
