#pragma once
// The native window: runs one window with its OpenGL context and Dear ImGui, and calls the
// application once per frame. Frames come only from input and repaint requests; repaint-only
// frames come at most once per display refresh.

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/window/texture_uploader.hpp"

class WakeChannel;

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows from top to bottom
};

struct WindowOptions {
    float inner_width = 800;
    float inner_height = 600;
    std::optional<WindowIcon> icon;
};

// Asks the window for a frame. Copyable and callable from any thread; it takes none of the
// application's locks, and does nothing once the window is gone or when made by default.
class RepaintRequester {
  public:
    RepaintRequester() = default;
    explicit RepaintRequester(std::shared_ptr<WakeChannel> channel);
    void request_repaint() const;

  private:
    std::shared_ptr<WakeChannel> channel_;
};

// Asks the event loop to call the application's on_wake_up soon, without drawing a frame.
// Copyable and callable from any thread, like RepaintRequester.
class WakeRequester {
  public:
    WakeRequester() = default;
    explicit WakeRequester(std::shared_ptr<WakeChannel> channel);
    void request_wake_up() const;

  private:
    std::shared_ptr<WakeChannel> channel_;
};

// Logical key codes as the keyboard layout names the key: a letter or digit key is its
// lower-case character ('a'..'z', '0'..'9'); the keypad and other keys have codes of their own.
inline constexpr std::int32_t KEY_ESCAPE = 27;

// One key press of a frame; only Shift, Ctrl, Alt and GUI (Command, Windows key) count as
// modifiers, so Num Lock and Caps Lock never show here.
struct KeyDown {
    std::int32_t keycode = 0;
    bool repeat = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool gui = false;
};

// What one frame gets besides the current ImGui context.
struct FrameContext {
    std::span<const KeyDown> key_downs;  // this frame's key presses, oldest first
    bool dark = false;                   // the system prefers the dark look
    ImFont* body_font = nullptr;
    ImFont* heading_font = nullptr;  // 18 points
    TextureUploader& textures;
    RepaintRequester repaint;
};

class WindowApp {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~WindowApp() = default;
    // Builds the frame with ImGui calls; the runner renders it after this returns.
    virtual void update(const FrameContext& frame) = 0;
    // Called every time the event loop wakes up, frame or not, before any frame. Returns the
    // instant at which it wants to be called again, if it does.
    virtual std::optional<Clock::time_point> on_wake_up(Clock::time_point now) {
        (void)now;
        return std::nullopt;
    }
};

struct CreationContext {
    RepaintRequester repaint;
    WakeRequester wake_up;  // brings a call of on_wake_up
    TextureUploader& textures;
};

using AppCreator = std::function<std::unique_ptr<WindowApp>(const CreationContext&)>;

// Process-wide set-up of the window layer; call it before any other thread starts. Finding the
// desktop's session bus can start a helper program, and a child forked while other threads run
// may hang for good on a lock one of them held.
void prepare_window_layer();

// Each frame is drawn over the style's window background colour (ImGuiCol_WindowBg, opaque).
// A frame that would look exactly like the one on screen is not drawn again.
// Blocks until the window is closed. Returns nothing on a normal close, else what failed in
// the window layer. An exception from the creator or from update() leaves through here after
// the application object has been destroyed and the window shut down.
std::optional<std::string> run_window(const std::string& title, const WindowOptions& options,
                                      const AppCreator& create_app);
