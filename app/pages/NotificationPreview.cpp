/*
 * Records the strip's look, glow and timer while returning the matching view effects as ordered
 * lists. Compound operations build on the simpler ones and join their lists, so the state changes
 * before the caller has applied any effect.
 */
#include "app/pages/NotificationPreview.h"

namespace app {

using E = PreviewEffect;

std::vector<E> NotificationPreview::changeColor() {
    look_ = Look::Random;
    return {E::StripRandom};
}

std::vector<E> NotificationPreview::startTimer() {
    timer_ = true;
    return {E::ScheduleTimer};
}

std::vector<E> NotificationPreview::stopTimer() {
    timer_ = false;
    look_ = Look::Dark;
    return {E::InvalidateTimer, E::StripDark};
}

std::vector<E> NotificationPreview::addGlow() {
    // The strip colour is also the shadow's colour, so it is set before the glow turns on.
    std::vector<E> effects = changeColor();
    glow_ = true;
    effects.push_back(E::GlowOn);
    return effects;
}

std::vector<E> NotificationPreview::removeGlow(const store::PreferenceStore& store) {
    glow_ = false;
    std::vector<E> effects{E::GlowOff};
    if (!store.isPresent(store::kNotificationUnicornEffect)) {
        std::vector<E> stop = stopTimer();
        effects.insert(effects.end(), stop.begin(), stop.end());
    }
    return effects;
}

std::vector<E> NotificationPreview::setDominantColor() {
    look_ = Look::Dominant;
    return {E::StripDominant};
}

std::vector<E> NotificationPreview::removeDominantColor(const store::PreferenceStore& store) {
    if (!store.isPresent(store::kNotificationUnicornEffect)) return stopTimer();
    // The unicorn file exists here, so removeGlow skips stopTimer and returns GlowOff alone,
    // leaving look_ unchanged.
    if (!store.isPresent(store::kNotificationGlow)) return removeGlow(store);
    look_ = Look::Dark;
    return {E::StripDark};
}

} // namespace app
