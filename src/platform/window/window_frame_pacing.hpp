#pragma once
// Decides when the window draws: at once on input, at most once per display refresh for repaint
// requests, and a frame or two after either so that ImGui's pop-ups and auto-fitted sizes settle.

#include <chrono>
#include <optional>

class FramePacing {
  public:
    using Clock = std::chrono::steady_clock;

    // `refresh_interval`: the shortest gap between two frames that no input asked for.
    explicit FramePacing(Clock::duration refresh_interval);

    // How the event loop waits before the next frame: not at all, until an instant, or until an
    // event comes (neither set).
    struct Wait {
        bool poll = false;
        std::optional<Clock::time_point> until;
    };
    Wait next_wait() const;

    // Called with what one wait brought; true when a frame is to be drawn now.
    bool frame_due(bool input, bool repaint, Clock::time_point now);

  private:
    Clock::duration refresh_interval_;
    std::optional<Clock::time_point> last_frame_;
    int frames_after_input_ = 0;  // drawn at once
    int paced_frames_ = 0;        // drawn no sooner than one refresh after the last frame
};
