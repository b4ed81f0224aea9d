#pragma once
// Keycodes that the keyboard layout leaves unused, lent in turn to characters the layout lacks.
// A keycode stays bound while its key is down and for a while after its release: receivers look
// the keysym up only when they get round to the event, so an early rebinding makes them miss it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ScratchKeycodePool {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ScratchKeycodePool(std::vector<unsigned> keycodes, std::chrono::nanoseconds linger,
                       Clock now = std::chrono::steady_clock::now);

    struct Lease {
        unsigned keycode;
        // False when the keycode already carries the keysym.
        bool needs_binding;
    };

    // Marks a keycode for the keysym as down; none while every keycode is down or lingering.
    std::optional<Lease> acquire(std::uint32_t keysym);
    void release(unsigned keycode);

    // Keycodes that carry a keysym now and must be given back their empty mapping.
    std::vector<unsigned> bound_keycodes() const;
    // How long until no keycode lingers any more; a key still down counts as just released.
    std::chrono::nanoseconds time_until_settled() const;

  private:
    struct Slot {
        unsigned keycode;
        std::uint32_t keysym = 0;
        bool down = false;
        std::chrono::steady_clock::time_point released_at{};
    };

    std::vector<Slot> slots_;
    std::chrono::nanoseconds linger_;
    Clock now_;
    std::size_t next_ = 0;
};
