// Opens the real window with one label, so that the window tests can look at it from outside.
// Argument: the window title. Environment:
//   TREADGRID_SMOKE_FRAMES=N  ask for a frame from every frame, and close after frame N
//   TREADGRID_SMOKE_WAKE_MS=M ask for one wake-up M ms after the first frame
//   TREADGRID_SMOKE_WAKE_REQUEST=1 once a second has passed without a frame, another thread
//                             requests a wake-up; the next on_wake_up writes "woken by request"
//   TREADGRID_SMOKE_ICON=1    a 16x16 opaque red window icon
//   TREADGRID_SMOKE_THROW=1   the first update throws
// Writes one line per frame ("frame <n> <ms since start>"), per asked-for wake-up ("wake <ms>")
// and per key press
// ("key <code> repeat=<0|1> shift=<0|1> ctrl=<0|1> alt=<0|1> gui=<0|1>") to standard output.
// Exit status: 0 closed, 1 window layer error ("Error: ..." on standard error), 101 exception.

#include <SDL.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/window/window.hpp"
#include "support/gl_driver_pin.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int env_int(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

class SmokeApp final : public WindowApp {
  public:
    explicit SmokeApp(WakeRequester wake_up) : wake_up_(std::move(wake_up)) {}
    ~SmokeApp() override {
        if (requester_.joinable()) requester_.join();
        std::cout << "app destroyed" << std::endl;
    }

    void update(const FrameContext& frame) override {
        ++frames_;
        if (!first_frame_) {
            first_frame_ = Clock::now();
            if (env_int("TREADGRID_SMOKE_WAKE_REQUEST") != 0) {
                requester_ = std::thread([this] {
                    // Only when the window is at rest, so that no late frame of its own start
                    // is taken for one drawn because of the wake-up.
                    for (int seen = -1; seen != frames_.load();) {
                        seen = frames_.load();
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                    }
                    wake_requested_ = true;
                    wake_up_.request_wake_up();
                });
            }
        }
        std::cout << "frame " << frames_ << " " << milliseconds_since_start(Clock::now())
                  << std::endl;
        for (const KeyDown& key : frame.key_downs) {
            std::cout << "key " << key.keycode << " repeat=" << key.repeat << " shift=" << key.shift
                      << " ctrl=" << key.ctrl << " alt=" << key.alt << " gui=" << key.gui
                      << std::endl;
        }
        if (env_int("TREADGRID_SMOKE_THROW") != 0) throw std::runtime_error("smoke update failed");

        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("smoke", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("smoke \u2022 \u00e4\u00f6\u00fc\u00df\u00a7");
        ImGui::End();

        const int close_after = env_int("TREADGRID_SMOKE_FRAMES");
        if (close_after > 0 && frames_ < close_after) frame.repaint.request_repaint();
        if (close_after > 0 && frames_ >= close_after) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

    std::optional<Clock::time_point> on_wake_up(Clock::time_point now) override {
        if (wake_requested_.exchange(false)) std::cout << "woken by request" << std::endl;
        const int wake_ms = env_int("TREADGRID_SMOKE_WAKE_MS");
        if (wake_ms <= 0 || woken_ || !first_frame_) return std::nullopt;
        const Clock::time_point due = *first_frame_ + std::chrono::milliseconds(wake_ms);
        if (now < due) return due;
        woken_ = true;
        std::cout << "wake "
                  << milliseconds_since_start(now) - milliseconds_since_start(*first_frame_)
                  << " after the first frame" << std::endl;
        return std::nullopt;
    }

  private:
    long long milliseconds_since_start(Clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at - start_).count();
    }

    Clock::time_point start_ = Clock::now();
    std::atomic<int> frames_ = 0;
    std::optional<Clock::time_point> first_frame_;
    bool woken_ = false;
    WakeRequester wake_up_;
    std::atomic<bool> wake_requested_ = false;
    std::thread requester_;
};

WindowOptions smoke_options() {
    WindowOptions options;
    if (env_int("TREADGRID_SMOKE_ICON") != 0) {
        WindowIcon icon{16, 16, {}};
        for (int i = 0; i < 16 * 16; ++i) icon.rgba.insert(icon.rgba.end(), {255, 0, 0, 255});
        options.icon = icon;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string title = argc > 1 ? argv[1] : "window smoke";
    try {
        const auto error = run_window(title, smoke_options(), [](const CreationContext& creation) {
            pin_loaded_gl_drivers();
            return std::make_unique<SmokeApp>(creation.wake_up);
        });
        if (error) {
            std::cerr << "Error: " << *error << std::endl;
            return 1;
        }
        std::cout << "closed" << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cout << "propagated" << std::endl;
        std::cerr << failure.what() << std::endl;
        return 101;
    }
}
