#pragma once
// Presses held keys again: while keyboard simulation is on, a key held 500 ms or more gets
// another press at most every 100 ms.

#include <atomic>

#include "module/guarded.hpp"
#include "module/key_state_manager.hpp"
#include "module/treadgrid/key_events.hpp"

class KeyRepeat {
  public:
    // The first check counts from now.
    explicit KeyRepeat(MonotonicClock now);

    // Runs on every turn of the read loop; takes the key-state lock alone.
    void check(Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
               const std::atomic<bool>& simulation_enabled);

  private:
    MonotonicClock now_;
    MonotonicInstant last_check_;
};
