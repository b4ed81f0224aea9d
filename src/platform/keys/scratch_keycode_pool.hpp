#pragma once
// Keycodes that the keyboard layout leaves empty, lent to characters the layout lacks.
// Characters the floor will press are bound ahead and kept bound while they are in use, so that
// a step changes no keymap; others are bound at the step. A keycode stays bound while its key is
// down and, where it can, for a while after its release: receivers look the keysym up only when
// they get round to the event, so an early rebinding makes them read the new character.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ScratchKeycodePool {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The keycodes in the order they are lent when none was used yet.
    ScratchKeycodePool(std::vector<unsigned> keycodes, std::chrono::nanoseconds linger,
                       Clock now = std::chrono::steady_clock::now);

    struct Lease {
        unsigned keycode;
        std::uint32_t keysym;
        // What the keycode carried before, 0 for nothing; the keysym itself when no binding is
        // needed.
        std::uint32_t previous;
        bool needs_binding;
    };

    // Marks a keycode for the keysym as down: the one that carries it already, else one not
    // kept for another character, released longest ago (a keycode never bound first), else the
    // kept one released longest ago. Never a keycode whose key is down, nor one of `busy`
    // (keys of the layout held down on a keycode the pool also knows). None when no keycode is
    // left.
    std::optional<Lease> acquire(std::uint32_t keysym, const std::vector<unsigned>& busy = {});

    // Keeps the keysyms bound, the first ones first: those already bound stay where they are,
    // the others get keycodes, the ones to bind now returned. When the keysyms outnumber the
    // keycodes, a few keycodes are left to the characters bound at the step. Keysyms kept
    // before and not named now may be lent again.
    std::vector<Lease> keep(const std::vector<std::uint32_t>& keysyms,
                            const std::vector<unsigned>& busy = {});
    // Whether every keysym that keep() would keep is bound: not so while the keycodes it needs
    // are down.
    bool keeps_all(const std::vector<std::uint32_t>& keysyms) const;

    // True when the keymap changed while the key was down: what the keycode carries now is
    // unknown until the layout is read again.
    bool release(unsigned keycode);
    // Takes a keycode out of the pool: the layout or another client has put keysyms on it.
    void forget(unsigned keycode);

    // Follows a keymap change: `empty_keycodes` carry nothing now, and `carries` tells whether a
    // keycode still carries the keysym the pool put there. A keycode that lost its keysym leaves
    // the pool unless it is empty; one whose key is down stays as it is until its release.
    // The keycodes are then lent in the order of `empty_keycodes`.
    void hold_to_layout(const std::vector<unsigned>& empty_keycodes,
                        const std::function<bool(unsigned keycode, std::uint32_t keysym)>& carries);

    struct Binding {
        unsigned keycode;
        std::uint32_t keysym;
    };
    // Keycodes that carry a keysym now and must be given back their empty mapping.
    std::vector<Binding> bindings() const;
    std::vector<unsigned> keycodes() const;
    // How long until no keycode lingers any more; a key still down counts as just released.
    std::chrono::nanoseconds time_until_settled() const;

  private:
    static constexpr auto NEVER_RELEASED = std::chrono::steady_clock::time_point::min();

    struct Slot {
        unsigned keycode;
        std::uint32_t keysym = 0;
        bool down = false;
        // Bound ahead for a character the floor carries.
        bool kept = false;
        // Set when a keymap change took the keysym off the keycode while its key was down.
        bool unchecked = false;
        std::chrono::steady_clock::time_point released_at = NEVER_RELEASED;
    };

    // The free keycode released longest ago, not kept unless `kept_too`.
    Slot* free_slot(const std::vector<unsigned>& busy, bool kept_too);
    Slot* slot_carrying(std::uint32_t keysym);
    std::size_t keep_limit(std::size_t keysyms) const;

    std::vector<Slot> slots_;
    std::chrono::nanoseconds linger_;
    Clock now_;
};
