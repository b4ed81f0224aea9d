#pragma once
// The key pool, and the key state: one combined state per key over all sensor fields that
// share it, with the instant each held key went down.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

using MonotonicInstant = std::chrono::steady_clock::time_point;
using MonotonicClock = std::function<MonotonicInstant()>;

// a s d f, the digits, the other lower-case letters, then the symbols of a German keyboard.
inline constexpr std::array<char32_t, 58> AVAILABLE_KEYS = {
    U'a', U's', U'd', U'f', U'0', U'1', U'2', U'3', U'4',      U'5', U'6', U'7', U'8', U'9', U'b',
    U'c', U'e', U'g', U'h', U'i', U'j', U'k', U'l', U'm',      U'n', U'o', U'p', U'q', U'r', U't',
    U'u', U'v', U'w', U'x', U'y', U'z', U'!', U'"', U'\u00A7', U'$', U'%', U'&', U'/', U'(', U')',
    U'=', U'?', U'-', U'_', U':', U';', U',', U'.', U'#',      U'+', U'*', U'~', U'@'};

class KeyStateManager {
  public:
    // The clock stamps press times; tests pass a fake one.
    explicit KeyStateManager(MonotonicClock now = std::chrono::steady_clock::now);

    // Records one field's state under one key and writes a line to standard output when the
    // key's combined state changes.
    void set_key_state_for_field(char32_t key, bool pressed, std::string field_id);

    // Read-only: only the recording writes them, so the count below cannot fall out of step.
    const std::unordered_map<char32_t, bool>& key_states() const { return key_states_; }
    const std::unordered_map<std::string, bool>& field_states() const { return field_states_; }
    const std::unordered_map<char32_t, MonotonicInstant>& press_times() const {
        return press_times_;
    }

  private:
    std::unordered_map<char32_t, bool> key_states_;
    std::unordered_map<std::string, bool> field_states_;
    std::unordered_map<char32_t, MonotonicInstant> press_times_;
    MonotonicClock now_;
    // Number of true entries in field_states_ per key, so the combined state needs no scan.
    std::unordered_map<char32_t, std::size_t> active_field_counts_;
};
