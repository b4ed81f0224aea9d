#include "platform/window_frame_pacing.hpp"

#include <algorithm>

namespace {

// ImGui sizes pop-ups and auto-fitted columns from the frame before; input changes more (hover,
// pop-ups opening) than a repaint does.
constexpr int SETTLE_FRAMES_AFTER_INPUT = 2;
constexpr int SETTLE_FRAMES_AFTER_REPAINT = 1;

}  // namespace

FramePacing::Wait FramePacing::next_wait() const {
    if (settle_frames_ > 0) return Wait{true, std::nullopt};
    if (wakes_.empty()) return Wait{false, std::nullopt};
    return Wait{false, *wakes_.begin()};
}

bool FramePacing::frame_due(bool input, bool repaint, Clock::time_point now) {
    const bool wake_due = !wakes_.empty() && now >= *wakes_.begin();
    if (!input && !repaint && !wake_due && settle_frames_ == 0) return false;
    wakes_.erase(wakes_.begin(), wakes_.upper_bound(now));
    if (input) {
        settle_frames_ = SETTLE_FRAMES_AFTER_INPUT;
    } else if (repaint) {
        settle_frames_ = std::max(settle_frames_, SETTLE_FRAMES_AFTER_REPAINT);
    } else if (settle_frames_ > 0) {
        --settle_frames_;
    }
    return true;
}

void FramePacing::wake_at(Clock::time_point at) { wakes_.insert(at); }
