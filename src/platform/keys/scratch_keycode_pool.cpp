#include "platform/keys/scratch_keycode_pool.hpp"

#include <algorithm>
#include <utility>

namespace {

// Left free for characters bound at the step when the floor carries more characters than there
// are keycodes: one keycode alone would be rebound at every such step, long before its last
// character's release has been read.
constexpr std::size_t KEYCODES_FOR_STEPS = 4;

bool contains(const std::vector<unsigned>& keycodes, unsigned keycode) {
    return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}

}  // namespace

ScratchKeycodePool::ScratchKeycodePool(std::vector<unsigned> keycodes,
                                       std::chrono::nanoseconds linger, Clock now)
    : linger_(linger), now_(std::move(now)) {
    for (unsigned keycode : keycodes) slots_.push_back(Slot{keycode});
}

ScratchKeycodePool::Slot* ScratchKeycodePool::slot_carrying(std::uint32_t keysym) {
    for (Slot& slot : slots_) {
        if (slot.keysym == keysym) return &slot;
    }
    return nullptr;
}

// A keycode never bound or past its linger whenever there is one. When every keycode lingers,
// rebinding one can make a receiver that lags behind read its last release as the new character;
// that is better than losing the press for certain.
ScratchKeycodePool::Slot* ScratchKeycodePool::free_slot(const std::vector<unsigned>& busy,
                                                        bool kept_too) {
    Slot* chosen = nullptr;
    for (Slot& slot : slots_) {
        if (slot.down || (slot.kept && !kept_too) || contains(busy, slot.keycode)) continue;
        // Of two alike, the empty one: the other's character may still be wanted.
        if (chosen == nullptr || slot.released_at < chosen->released_at ||
            (slot.released_at == chosen->released_at && slot.keysym == 0 && chosen->keysym != 0)) {
            chosen = &slot;
        }
    }
    return chosen;
}

std::optional<ScratchKeycodePool::Lease> ScratchKeycodePool::acquire(
    std::uint32_t keysym, const std::vector<unsigned>& busy) {
    if (Slot* slot = slot_carrying(keysym); slot != nullptr && !contains(busy, slot->keycode)) {
        slot->down = true;
        return Lease{slot->keycode, keysym, keysym, false};
    }
    Slot* chosen = free_slot(busy, false);
    if (chosen == nullptr) chosen = free_slot(busy, true);
    if (chosen == nullptr) return std::nullopt;
    const Lease lease{chosen->keycode, keysym, chosen->keysym, true};
    chosen->keysym = keysym;
    chosen->down = true;
    chosen->kept = false;
    return lease;
}

std::vector<ScratchKeycodePool::Lease> ScratchKeycodePool::keep(
    const std::vector<std::uint32_t>& keysyms, const std::vector<unsigned>& busy) {
    const std::vector<std::uint32_t> wanted(
        keysyms.begin(), keysyms.begin() + static_cast<std::ptrdiff_t>(keep_limit(keysyms.size())));
    for (Slot& slot : slots_) {
        slot.kept = slot.keysym != 0 &&
                    std::find(wanted.begin(), wanted.end(), slot.keysym) != wanted.end();
    }
    std::vector<Lease> leases;
    for (std::uint32_t keysym : wanted) {
        if (slot_carrying(keysym) != nullptr) continue;
        Slot* chosen = free_slot(busy, false);
        if (chosen == nullptr) break;
        leases.push_back(Lease{chosen->keycode, keysym, chosen->keysym, true});
        chosen->keysym = keysym;
        chosen->kept = true;
    }
    return leases;
}

bool ScratchKeycodePool::keeps_all(const std::vector<std::uint32_t>& keysyms) const {
    const std::size_t limit = keep_limit(keysyms.size());
    for (std::size_t i = 0; i < limit; ++i) {
        const bool bound = std::any_of(slots_.begin(), slots_.end(),
                                       [&](const Slot& slot) { return slot.keysym == keysyms[i]; });
        if (!bound) return false;
    }
    return true;
}

std::size_t ScratchKeycodePool::keep_limit(std::size_t keysyms) const {
    if (keysyms <= slots_.size()) return keysyms;
    return slots_.size() - std::min(KEYCODES_FOR_STEPS, slots_.size() / 2);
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
    std::erase_if(slots_, [&](Slot& slot) {
        if (slot.keysym != 0 && carries(slot.keycode, slot.keysym)) {
            slot.unchecked = false;
            return false;
        }
        if (slot.down) {
            slot.unchecked = true;
            return false;
        }
        if (!contains(empty_keycodes, slot.keycode)) return true;
        slot = Slot{slot.keycode};
        return false;
    });
    for (unsigned keycode : empty_keycodes) {
        const bool known = std::any_of(slots_.begin(), slots_.end(),
                                       [&](const Slot& slot) { return slot.keycode == keycode; });
        if (!known) slots_.push_back(Slot{keycode});
    }
    const auto rank = [&](const Slot& slot) {
        return std::find(empty_keycodes.begin(), empty_keycodes.end(), slot.keycode) -
               empty_keycodes.begin();
    };
    std::stable_sort(slots_.begin(), slots_.end(),
                     [&](const Slot& a, const Slot& b) { return rank(a) < rank(b); });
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
        if (slot.keysym == 0 || (!slot.down && slot.released_at == NEVER_RELEASED)) continue;
        const auto left = slot.down ? linger_ : linger_ - (now - slot.released_at);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
    }
    return longest;
}
