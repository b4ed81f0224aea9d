#include "platform/scratch_keycode_pool.hpp"

#include <algorithm>
#include <utility>

ScratchKeycodePool::ScratchKeycodePool(std::vector<unsigned> keycodes,
                                       std::chrono::nanoseconds linger, Clock now)
    : linger_(linger), now_(std::move(now)) {
    for (unsigned keycode : keycodes) slots_.push_back(Slot{keycode});
}

std::optional<ScratchKeycodePool::Lease> ScratchKeycodePool::acquire(std::uint32_t keysym) {
    for (Slot& slot : slots_) {
        if (slot.keysym == keysym) {
            slot.down = true;
            return Lease{slot.keycode, keysym, false};
        }
    }
    // The longest released first: a keycode never bound or past its linger whenever there is
    // one. When every keycode lingers, rebinding one can make a receiver that lags behind read
    // its last release as the new character; that is better than losing the press for certain.
    Slot* chosen = nullptr;
    for (Slot& slot : slots_) {
        if (slot.down) continue;
        if (chosen == nullptr || slot.released_at < chosen->released_at) chosen = &slot;
    }
    if (chosen == nullptr) return std::nullopt;
    const Lease lease{chosen->keycode, chosen->keysym, true};
    chosen->keysym = keysym;
    chosen->down = true;
    return lease;
}

bool ScratchKeycodePool::release(unsigned keycode) {
    for (Slot& slot : slots_) {
        if (slot.keycode == keycode && slot.down) {
            slot.down = false;
            slot.released_at = now_();
            return std::exchange(slot.unchecked, false);
        }
    }
    return false;
}

void ScratchKeycodePool::forget(unsigned keycode) {
    std::erase_if(slots_, [&](const Slot& slot) { return slot.keycode == keycode; });
}

void ScratchKeycodePool::hold_to_layout(
    const std::vector<unsigned>& empty_keycodes,
    const std::function<bool(unsigned keycode, std::uint32_t keysym)>& carries) {
    const auto is_empty = [&](unsigned keycode) {
        return std::find(empty_keycodes.begin(), empty_keycodes.end(), keycode) !=
               empty_keycodes.end();
    };
    std::erase_if(slots_, [&](Slot& slot) {
        if (slot.keysym != 0 && carries(slot.keycode, slot.keysym)) {
            slot.unchecked = false;
            return false;
        }
        if (slot.down) {
            slot.unchecked = true;
            return false;
        }
        if (!is_empty(slot.keycode)) return true;
        slot = Slot{slot.keycode};
        return false;
    });
    for (unsigned keycode : empty_keycodes) {
        const bool known = std::any_of(slots_.begin(), slots_.end(),
                                       [&](const Slot& slot) { return slot.keycode == keycode; });
        if (!known) slots_.push_back(Slot{keycode});
    }
}

std::vector<ScratchKeycodePool::Binding> ScratchKeycodePool::bindings() const {
    std::vector<Binding> bound;
    for (const Slot& slot : slots_) {
        if (slot.keysym != 0) bound.push_back(Binding{slot.keycode, slot.keysym});
    }
    return bound;
}

std::vector<unsigned> ScratchKeycodePool::keycodes() const {
    std::vector<unsigned> keycodes;
    for (const Slot& slot : slots_) keycodes.push_back(slot.keycode);
    return keycodes;
}

std::chrono::nanoseconds ScratchKeycodePool::time_until_settled() const {
    const auto now = now_();
    std::chrono::nanoseconds longest{0};
    for (const Slot& slot : slots_) {
        if (slot.keysym == 0) continue;
        const auto left = slot.down ? linger_ : linger_ - (now - slot.released_at);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
    }
    return longest;
}
