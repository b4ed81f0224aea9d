#pragma once
// Runs Dear ImGui frames without a window or GPU, with the window's own fonts, so that tests of
// drawing code can feed mouse and keys and read back where windows and texts ended up.

#include <imgui.h>

#include <cfloat>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.hpp"
#include "platform/window/window_fonts.hpp"
#include "support/fake_texture_uploader.hpp"

class WakeChannel;

struct ScreenRect {
    ImVec2 min;
    ImVec2 max;
    ImVec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// One run of text as drawn: one line of one label in one font and colour. Blanks at either end
// and glyphs cut by a clip rectangle are not seen.
struct DrawnText {
    std::string text;
    ScreenRect rect;  // the line's layout box: pen positions and the font's line height
    ImU32 color = 0;
    const ImFont* font = nullptr;
};

class HeadlessImGui {
  public:
    using Body = std::function<void(const FrameContext&)>;

    explicit HeadlessImGui(ImVec2 display_size = {800, 600});
    ~HeadlessImGui();
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // One frame: NewFrame, the body, Render. The body's exceptions end the frame and pass on.
    void frame(const Body& body);
    void frames(int count, const Body& body);

    // Input for the following frames.
    void move_mouse(ImVec2 position);
    void press_mouse(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void release_mouse(ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Moves there, waits a frame, presses in one frame and releases in the next: four frames of
    // `body`.
    void click(ImVec2 position, const Body& body);
    // Goes into the next frame's key_downs only.
    void key_down(KeyDown key);

    // The system look as the runner reports it: the ImGui style switches like the runner's.
    void set_dark(bool dark);

    // What the last frame drew.
    std::optional<ScreenRect> window_rect(const std::string& name) const;
    std::vector<DrawnText> drawn_texts() const;
    // The first drawn text equal to `text` without its surrounding blanks.
    std::optional<DrawnText> find_text(std::string_view text) const;

    const WindowFonts& fonts() const;
    FakeTextureUploader& textures() { return textures_; }
    CreationContext creation_context();
    // Wake-ups the repaint requests would have brought the window's loop.
    int repaint_wakeups() const { return *repaint_wakeups_; }

  private:
    void feed_mouse(ImGuiIO& io) const;

    ImGuiContext* context_;
    FakeTextureUploader textures_;
    std::shared_ptr<int> repaint_wakeups_ = std::make_shared<int>(0);
    std::shared_ptr<WakeChannel> repaint_channel_;
    RepaintRequester repaint_;
    WakeRequester wake_up_;  // goes nowhere: no test runs an event loop here
    std::vector<KeyDown> pending_keys_;
    ImVec2 mouse_ = {-FLT_MAX, -FLT_MAX};
    bool mouse_down_[ImGuiMouseButton_COUNT] = {};
    bool dark_ = false;
};
