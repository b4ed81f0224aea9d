// Opens the real window with one label, so that the window tests can look at it from outside.
// Argument: the window title. Environment:
//   TREADGRID_SMOKE_FRAMES=N  ask for a frame from every frame, and close after frame N
//   TREADGRID_SMOKE_WAKE_MS=M the first frame asks for a wake-up M ms later
//   TREADGRID_SMOKE_ICON=1    a 16x16 opaque red window icon
//   TREADGRID_SMOKE_THROW=1   the first update throws
// Writes one line per frame ("frame <n> <ms since start>") and per key press
// ("key <code> repeat=<0|1> shift=<0|1> ctrl=<0|1> alt=<0|1> gui=<0|1>") to standard output.
// Exit status: 0 closed, 1 window layer error ("Error: ..." on standard error), 101 exception.

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/window.hpp"
#include "support/gl_driver_pin.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int env_int(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

class SmokeApp final : public WindowApp {
  public:
    ~SmokeApp() override { std::cout << "app destroyed" << std::endl; }

    void update(const FrameContext& frame) override {
        ++frames_;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        std::cout << "frame " << frames_ << " " << elapsed.count() << std::endl;
        for (const KeyDown& key : frame.key_downs) {
            std::cout << "key " << key.keycode << " repeat=" << key.repeat << " shift=" << key.shift
                      << " ctrl=" << key.ctrl << " alt=" << key.alt << " gui=" << key.gui
                      << std::endl;
        }
        if (env_int("TREADGRID_SMOKE_THROW") != 0) throw std::runtime_error("smoke update failed");
        if (frames_ == 1 && env_int("TREADGRID_SMOKE_WAKE_MS") > 0) {
            frame.wake_at(start_ + std::chrono::milliseconds(env_int("TREADGRID_SMOKE_WAKE_MS")));
        }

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

  private:
    Clock::time_point start_ = Clock::now();
    int frames_ = 0;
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
        const auto error = run_window(title, smoke_options(), [](const CreationContext&) {
            pin_loaded_gl_drivers();
            return std::make_unique<SmokeApp>();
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
