#include "platform/window/window_frame_pacing.hpp"

#include <algorithm>

namespace {

// ImGui sizes pop-ups and auto-fitted columns from the frame before; input changes more (hover,
// pop-ups opening) than a repaint does.
constexpr int SETTLE_FRAMES_AFTER_INPUT = 2;
constexpr int SETTLE_FRAMES_AFTER_REPAINT = 1;

}  // namespace

FramePacing::FramePacing(Clock::duration refresh_interval) : refresh_interval_(refresh_interval) {}

FramePacing::Wait FramePacing::next_wait() const {
    if (frames_after_input_ > 0) return Wait{true, std::nullopt};
    if (paced_frames_ == 0) return Wait{false, std::nullopt};
    if (!last_frame_) return Wait{true, std::nullopt};
    return Wait{false, *last_frame_ + refresh_interval_};
}

bool FramePacing::frame_due(bool input, bool repaint, Clock::time_point now) {
    // A frame shows what changed up to its start, so one frame answers any number of requests.
    if (repaint) paced_frames_ = std::max(paced_frames_, 1 + SETTLE_FRAMES_AFTER_REPAINT);
    if (input) {
        frames_after_input_ = SETTLE_FRAMES_AFTER_INPUT;
    } else if (frames_after_input_ > 0) {
        --frames_after_input_;
    } else if (paced_frames_ == 0 || (last_frame_ && now < *last_frame_ + refresh_interval_)) {
        return false;
    }
    last_frame_ = now;
    if (paced_frames_ > 0) --paced_frames_;
    return true;
}
