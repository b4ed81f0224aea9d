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
            return Lease{slot.keycode, false};
        }
    }
    const auto now = now_();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const std::size_t index = (next_ + i) % slots_.size();
        Slot& slot = slots_[index];
        if (slot.down || (slot.keysym != 0 && now - slot.released_at < linger_)) continue;
        slot.keysym = keysym;
        slot.down = true;
        next_ = (index + 1) % slots_.size();
        return Lease{slot.keycode, true};
    }
    return std::nullopt;
}

void ScratchKeycodePool::release(unsigned keycode) {
    for (Slot& slot : slots_) {
        if (slot.keycode == keycode && slot.down) {
            slot.down = false;
            slot.released_at = now_();
        }
    }
}

std::vector<unsigned> ScratchKeycodePool::bound_keycodes() const {
    std::vector<unsigned> bound;
    for (const Slot& slot : slots_) {
        if (slot.keysym != 0) bound.push_back(slot.keycode);
    }
    return bound;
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
