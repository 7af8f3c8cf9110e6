#include "Object.h"

#include <mutex>

namespace objc {

namespace {
// Serialises clearing a dying object's weak block against Weak<T>::lock.
std::mutex& weakMutex() {
    static std::mutex m;
    return m;
}
} // namespace

Object::~Object() = default;

void disposeReleased(Object* o) {
    if (o->weakBlock.load(std::memory_order_acquire)) {
        WeakBlock* b;
        {
            std::lock_guard<std::mutex> lock(weakMutex());
            if (o->refCount.load(std::memory_order_acquire) != 0) return; // revived by a Weak<T>
            b = o->weakBlock.exchange(nullptr);
            if (b) b->target.store(nullptr, std::memory_order_release);
        }
        releaseWeakBlock(b);
    }
    delete o;
}

bool tryRetain(Object* o) {
    if (!o) return false;
    std::lock_guard<std::mutex> lock(weakMutex());
    uint32_t n = o->refCount.load(std::memory_order_relaxed);
    // Counts also change outside the mutex, so a failed exchange reloads n and tries again until
    // it succeeds or sees 0.
    while (n != 0) {
        if (o->refCount.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

WeakBlock* weakBlockOf(Object* o) {
    if (!o) return nullptr;
    for (;;) {
        WeakBlock* b = o->weakBlock.load(std::memory_order_acquire);
        if (b) {
            b->refCount.fetch_add(1, std::memory_order_relaxed);
            return b;
        }
        auto* fresh = new WeakBlock;
        fresh->refCount.store(2, std::memory_order_relaxed); // the object's and the caller's
        fresh->target.store(o, std::memory_order_release);
        WeakBlock* expected = nullptr;
        if (o->weakBlock.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
        delete fresh;
    }
}

void releaseWeakBlock(WeakBlock* b) {
    if (b && b->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
}

} // namespace objc
