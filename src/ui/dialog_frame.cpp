/*
 * Shared drawing helpers for the dialogs: screen geometry from ImGui's main viewport, full-screen
 * dimming, a centred fixed dialog window, headings, and centred wrapped labels. paint_backdrop
 * opens and closes its own window, while begin_dialog_frame leaves its window open for the
 * caller's content and its ImGui::End. show_centered_text breaks text with the font's own
 * word-wrap routine and centres each line through center_next_item.
 */
#include "ui/dialog_frame.hpp"

#include <cstring>
#include <string_view>
#include <vector>

ScreenArea screen_area() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return {viewport->Pos,
            {viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}};
}

void fill_backdrop(ImDrawList& painter, const ScreenArea& area) {
    painter.AddRectFilled(area.min, area.max, BACKDROP_COLOR);
}

void paint_backdrop(const char* id, const ScreenArea& area) {
    // Placed at (0, 0) and sized to the area's far corner, which covers the area only because its
    // top-left corner is at the origin.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({area.max.x, area.max.y});
    // The window's padding and border would clip the fill short of the window's edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // NoInputs lets pointer events reach the windows beneath; NoBackground because the fill below
    // does the dimming.
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
    // The pushed variables are read at Begin, so popping right after keeps them from applying to
    // anything drawn later.
    ImGui::PopStyleVar(2);
    fill_backdrop(*ImGui::GetWindowDrawList(), area);
    ImGui::End();
}

void begin_dialog_frame(const char* id, const ScreenArea& screen, ImVec2 content_size) {
    constexpr float MARGIN = 20;
    constexpr float RADIUS = 8;
    // Only the content box is centred, so the frame spreads 2 * MARGIN right and down from there;
    // e.g. screen width 800 and content 300 put the frame at x = 250 with width 340.
    ImGui::SetNextWindowPos(
        {(screen.width() - content_size.x) * 0.5f, (screen.height() - content_size.y) * 0.5f});
    ImGui::SetNextWindowSize({content_size.x + 2 * MARGIN, content_size.y + 2 * MARGIN});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {MARGIN, MARGIN});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, RADIUS);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(2);
}

void add_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

ImFont* heading_font(const FrameContext& frame) {
    // Falls back to the current font when no heading font was loaded.
    return frame.heading_font ? frame.heading_font : ImGui::GetFont();
}

void show_heading(const FrameContext& frame, const char* text) {
    ImGui::PushFont(heading_font(frame));
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
}

void show_centered_heading(const FrameContext& frame, const char* text) {
    ImGui::PushFont(heading_font(frame));
    // Measured after pushing the heading font, so the centring uses the width actually drawn.
    center_next_item(ImGui::CalcTextSize(text).x);
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
}

void center_next_item(float width) {
    // When the item is at least as wide as the rest of the line, the cursor stays where it is.
    const float free = ImGui::GetContentRegionAvail().x - width;
    if (free > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free * 0.5f);
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Breaks where ImGui's own wrapping would, so the lines match a wrapped label's.
std::vector<std::string_view> wrap_lines(const char* text, float width) {
    std::vector<std::string_view> lines;
    const char* end = text + std::strlen(text);
    const char* start = text;
    ImFont* font = ImGui::GetFont();
    while (start < end) {
        // The font's wrap routine at scale 1 returns where the line must break to fit `width`.
        const char* line_end = font->CalcWordWrapPositionA(1.0f, start, end, width);
        if (line_end == start) ++line_end;  // a glyph wider than the box still gets a line
        const char* shown_end = line_end;
        while (shown_end > start && is_blank(shown_end[-1])) --shown_end;
        // The views point into `text`, which therefore has to outlive the returned lines.
        lines.emplace_back(start, static_cast<std::size_t>(shown_end - start));
        start = line_end;
        while (start < end && is_blank(*start)) ++start;
    }
    return lines;
}

void show_line(std::string_view line) {
    center_next_item(ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
}

}  // namespace

void show_centered_text(const char* text) {
    const std::vector<std::string_view> lines = wrap_lines(text, ImGui::GetContentRegionAvail().x);
    // Empty text produces no lines and draws nothing.
    if (lines.empty()) return;
    // The lines of one label sit as close as a wrapped label's; the ordinary spacing follows
    // only the last.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0});
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) show_line(lines[i]);
    ImGui::PopStyleVar();
    show_line(lines.back());
}
