#pragma once
// Hands the queued key events to the injector, at most once every 5 ms.

#include <chrono>
#include <optional>

#include "module/key_state_manager.hpp"
#include "module/treadgrid/key_events.hpp"
#include "platform/keys/key_injector.hpp"

inline constexpr std::chrono::milliseconds KEY_POLL_INTERVAL{5};

class KeyDrain {
  public:
    explicit KeyDrain(MonotonicInstant created) : last_key_poll_(created) {}

    // Injects every queued event, oldest first, when the interval has passed since the last
    // drain. A failed injection drops that event only. Without an injector the events are
    // discarded. Returns the instant at which a skipped drain with events still waiting must
    // run, so that no event waits for an unrelated frame.
    std::optional<MonotonicInstant> drain(MonotonicInstant now, KeyReceiver& key_events,
                                          KeyInjector* key_injector);

    // The same between frames, but only when events wait: an empty drain here would restart
    // the interval and hold back a step that comes just after it.
    std::optional<MonotonicInstant> drain_waiting(MonotonicInstant now, KeyReceiver& key_events,
                                                  KeyInjector* key_injector);

    // Drops every queued event and lets go of every key the injector holds, at once: while
    // keyboard simulation is off nothing may stay down, and a press the reader queued before
    // it saw the switch would be followed by no release.
    static void silence(KeyReceiver& key_events, KeyInjector* key_injector);

    MonotonicInstant last_key_poll() const { return last_key_poll_; }

  private:
    MonotonicInstant last_key_poll_;
};
