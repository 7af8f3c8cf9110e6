/*
 * Holds one lock over both the search and the store, so two threads offering the same bulletin at
 * once get one true between them.
 */
#include "extension/SpokenBulletins.h"

namespace parlume {

bool SpokenBulletins::remember(objc::Object* bulletin) {
    if (!bulletin) return false;
    std::lock_guard<std::mutex> hold(lock_);
    for (const objc::Weak<objc::Object>& w : recent_)
        if (w.get() == bulletin) return false;
    recent_[next_].reset(bulletin);
    // Slot 31 is followed by slot 0, the oldest entry.
    next_ = (next_ + 1) % kCapacity;
    return true;
}

void SpokenBulletins::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    for (objc::Weak<objc::Object>& w : recent_) w.reset();
    next_ = 0;
}

SpokenBulletins& SpokenBulletins::shared() {
    static SpokenBulletins* const s = new SpokenBulletins();
    return *s;
}

} // namespace parlume
