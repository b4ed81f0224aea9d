#pragma once
// Decides when the window draws: on input and repaint requests, a frame or two after them so
// that ImGui's pop-ups and auto-fitted sizes settle, and at wake-ups the application asked for.

#include <chrono>
#include <optional>
#include <set>

class FramePacing {
  public:
    using Clock = std::chrono::steady_clock;

    // How the event loop waits before the next frame: not at all, until an instant, or until an
    // event comes (neither set).
    struct Wait {
        bool poll = false;
        std::optional<Clock::time_point> until;
    };
    Wait next_wait() const;

    // Called with what one wait brought; true when a frame is to be drawn now.
    bool frame_due(bool input, bool repaint, Clock::time_point now);

    // A frame will begin at or after `at`, for each request.
    void wake_at(Clock::time_point at);

  private:
    int settle_frames_ = 0;
    std::set<Clock::time_point> wakes_;
};
