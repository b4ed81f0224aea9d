/*
 * Hands queued key events to the injector at most once per KEY_POLL_INTERVAL. drain says when it
 * should run again if it held events back, drain_waiting does nothing when the queue is empty, and
 * silence empties the queue and lets go of every held key.
 */
#include "app/key_drain.hpp"

std::optional<MonotonicInstant> KeyDrain::drain(MonotonicInstant now, KeyReceiver& key_events,
                                                KeyInjector* key_injector) {
    // Inside the interval nothing is taken: with events waiting, the answer is the first instant a
    // poll is allowed, last poll plus the interval.
    if (now - last_key_poll_ < KEY_POLL_INTERVAL) {
        if (key_events.has_pending()) return last_key_poll_ + KEY_POLL_INTERVAL;
        return std::nullopt;
    }
    last_key_poll_ = now;
    while (auto event = key_events.try_receive()) {
        // Events are still taken off without an injector, so the queue cannot grow while none
        // exists.
        if (key_injector == nullptr) continue;
        if (event->kind == KeyEvent::Kind::Press) {
            key_injector->press(event->key);
        } else {
            key_injector->release(event->key);
        }
    }
    return std::nullopt;
}

std::optional<MonotonicInstant> KeyDrain::drain_waiting(MonotonicInstant now,
                                                        KeyReceiver& key_events,
                                                        KeyInjector* key_injector) {
    // An empty queue leaves the poll time untouched, so the next event is not held back by this
    // call.
    if (!key_events.has_pending()) return std::nullopt;
    return drain(now, key_events, key_injector);
}

void KeyDrain::silence(KeyReceiver& key_events, KeyInjector* key_injector) {
    while (key_events.try_receive()) {
    }
    if (key_injector != nullptr) key_injector->release_all();
}
