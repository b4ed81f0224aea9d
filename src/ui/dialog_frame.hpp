#pragma once
// What the dialogs share: their fixed area identifiers, the dimmed backdrop, the fixed frame of
// the settings and playground dialogs, headings (the table's header too), centred labels, gaps.

#include <imgui.h>

#include "platform/window/window.hpp"

inline constexpr const char* KEY_ASSIGNMENT_LAYER_ID = "##key_assignment_layer";
inline constexpr const char* PLAYGROUND_BACKDROP_ID = "##playground_backdrop";
inline constexpr const char* PLAYGROUND_WINDOW_ID = "##playground_dialog";
inline constexpr const char* SETTINGS_BACKDROP_ID = "##settings_backdrop";
inline constexpr const char* SETTINGS_WINDOW_ID = "##settings_dialog";

inline constexpr ImU32 BACKDROP_COLOR = IM_COL32(0, 0, 0, 180);

// The window's screen rectangle; the window's top-left corner is (0, 0).
struct ScreenArea {
    ImVec2 min;
    ImVec2 max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};
ScreenArea screen_area();

void fill_backdrop(ImDrawList& painter, const ScreenArea& area);

// An area fixed at (0, 0) that dims `area` but takes no pointer input, so the page below still
// reacts to it.
void paint_backdrop(const char* id, const ScreenArea& area);

// Begins a bare, immovable area whose frame, drawn in the window style with a 20-point margin
// and 8-point corners, holds a content box of exactly `content_size`; the frame's top-left
// corner lies where that box alone would be centred on `screen`. End it with ImGui::End().
void begin_dialog_frame(const char* id, const ScreenArea& screen, ImVec2 content_size);

// A gap added below the ordinary spacing after the previous item.
void add_space(float points);

// The 18-point heading font, or the current font where none was loaded.
ImFont* heading_font(const FrameContext& frame);
void show_heading(const FrameContext& frame, const char* text);
void show_centered_heading(const FrameContext& frame, const char* text);

// Moves the cursor so that an item of this width is centred in the rest of the line.
void center_next_item(float width);

// A label wrapped at the content width, each of its lines centred.
void show_centered_text(const char* text);
