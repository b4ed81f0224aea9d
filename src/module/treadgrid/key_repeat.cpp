/*
 * Each check runs at most once per REPEAT_INTERVAL. Under the key-state lock it collects the keys
 * held for HOLD_BEFORE_REPEAT or longer, then sends each of them another press.
 */
#include "module/treadgrid/key_repeat.hpp"

#include <chrono>
#include <utility>
#include <vector>

namespace {
constexpr auto REPEAT_INTERVAL = std::chrono::milliseconds(100);
constexpr auto HOLD_BEFORE_REPEAT = std::chrono::milliseconds(500);
}  // namespace

KeyRepeat::KeyRepeat(MonotonicClock now) : now_(std::move(now)), last_check_(now_()) {}

void KeyRepeat::check(Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                      const std::atomic<bool>& simulation_enabled) {
    MonotonicInstant started = now_();
    if (started - last_check_ < REPEAT_INTERVAL) return;
    // The last check stays where it was, so switching simulation on repeats at the next turn.
    if (!simulation_enabled.load()) return;

    std::vector<char32_t> held;
    {
        auto state = key_state.lock();
        MonotonicInstant now = now_();
        for (const auto& [key, pressed] : state->key_states()) {
            if (!pressed) continue;
            auto since = state->press_times().find(key);
            // Keys with no press time are skipped; a key pressed at 0 ms repeats from the first
            // check at or after 500 ms.
            if (since != state->press_times().end() && now - since->second >= HOLD_BEFORE_REPEAT) {
                held.push_back(key);
            }
        }
    }
    // Sent after the lock is released, so the sender's wake-up callback never runs under it.
    for (char32_t key : held) simulate_key_press(key_sender, key, true, simulation_enabled);
    last_check_ = started;
}
