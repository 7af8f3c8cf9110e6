#pragma once
// The bulletins spoken lately, so that one bulletin handed to several observers
// is spoken once. Holds weak references: a bulletin that is gone can never match,
// and a new bulletin at the same address is a different one. Any thread.
#include "platform/objc/Object.h"

#include <array>
#include <cstddef>
#include <mutex>

namespace parlume {

class SpokenBulletins {
public:
    static constexpr size_t kCapacity = 32;

    // True the first time a bulletin is offered (it is then remembered, the
    // oldest memory making room); false while it is remembered. Null: false.
    bool remember(objc::Object* bulletin);
    void clear();

    // The process's one memory.
    static SpokenBulletins& shared();

private:
    std::mutex lock_;                                        // observers may call from several threads
    std::array<objc::Weak<objc::Object>, kCapacity> recent_; // ring of the last bulletins spoken
    size_t next_ = 0;                                        // slot the next bulletin takes
};

} // namespace parlume
