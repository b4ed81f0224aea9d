/*
 * Shows the key-assignment dialog and turns a frame's key presses into a chosen key. draw_dialog
 * covers the screen with a layer that takes all pointer input and centres a child box in it, sized
 * by content_size from the translated texts. Each frame, KeyAssignmentModal::show draws first and
 * then reads the key presses. It closes on Cancel, on Escape, or once a key is captured, returning
 * the key together with the stored receiver and module ids.
 */
#include "ui/key_assignment_modal.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "module/i18n.hpp"
#include "platform/window/command_modifier.hpp"
#include "ui/dialog_frame.hpp"

namespace {

constexpr float BOX_MARGIN = 12;
constexpr float BOX_RADIUS = 6;
// The content box is kept between these bounds whatever the translated texts measure.
const ImVec2 MIN_CONTENT{280, 80};
const ImVec2 MAX_CONTENT{320, 100};

// Keycodes are compared with ASCII codes; only lower-case letter codes count as letters.
bool is_digit_key(std::int32_t keycode) { return keycode >= '0' && keycode <= '9'; }
bool is_letter_key(std::int32_t keycode) { return keycode >= 'a' && keycode <= 'z'; }

ImVec2 content_size(const FrameContext& frame) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* heading = heading_font(frame);
    // The title is measured in the heading font at its own size, without wrapping, as it is drawn.
    const ImVec2 title =
        heading->CalcTextSizeA(heading->FontSize, FLT_MAX, 0, translate(TextKey::AssignKeyTitle));
    const ImVec2 prompt = ImGui::CalcTextSize(translate(TextKey::PressAKey));
    const ImVec2 cancel = ImGui::CalcTextSize(translate(TextKey::Cancel));
    const float cancel_height = cancel.y + 2 * style.FramePadding.y;
    const float width = std::max({title.x, prompt.x, cancel.x + 2 * style.FramePadding.x});
    // The 4, 6 and 8 match the add_space gaps in draw_dialog, so changing one means changing the
    // other.
    const float height =
        4 + title.y + style.ItemSpacing.y + 6 + prompt.y + style.ItemSpacing.y + 8 + cancel_height;
    // For wider content the box stays at 320, and show_centered_text wraps the prompt at the box's
    // width.
    return {std::clamp(width, MIN_CONTENT.x, MAX_CONTENT.x),
            std::clamp(height, MIN_CONTENT.y, MAX_CONTENT.y)};
}

// A child of the layer, so that a click on the layer can never lift the layer over its box.
void begin_box(ImVec2 size) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // The child takes the window background colour, so the box looks like a dialog window.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_WindowBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, BOX_RADIUS);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, style.WindowBorderSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {BOX_MARGIN, BOX_MARGIN});
    ImGui::BeginChild("##key_assignment_box", size, true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The style values are read at BeginChild, so they are popped right after it.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

// True when Cancel was clicked.
bool draw_dialog(const FrameContext& frame) {
    const ScreenArea screen = screen_area();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({screen.max.x, screen.max.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // Without NoInputs: the layer takes every click, so the page below gets none.
    ImGui::Begin(KEY_ASSIGNMENT_LAYER_ID, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(2);
    fill_backdrop(*ImGui::GetWindowDrawList(), screen);

    const ImVec2 content = content_size(frame);
    const ImVec2 box{content.x + 2 * BOX_MARGIN, content.y + 2 * BOX_MARGIN};
    // Centres the whole box, margins included, on the screen.
    ImGui::SetCursorScreenPos({(screen.width() - box.x) * 0.5f, (screen.height() - box.y) * 0.5f});
    begin_box(box);

    add_space(4);
    show_centered_heading(frame, translate(TextKey::AssignKeyTitle));
    add_space(6);
    ImGui::PushStyleColor(ImGuiCol_Text,
                          frame.dark ? IM_COL32(160, 160, 160, 255) : IM_COL32(100, 100, 100, 255));
    show_centered_text(translate(TextKey::PressAKey));
    ImGui::PopStyleColor();
    add_space(8);
    const char* cancel_text = translate(TextKey::Cancel);
    const float cancel_width =
        ImGui::CalcTextSize(cancel_text).x + 2 * ImGui::GetStyle().FramePadding.x;
    // Moves the cursor so the button's right edge meets the content's right edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - cancel_width);
    const bool cancel_clicked = ImGui::Button(cancel_text);

    // Closes the child before the layer that holds it.
    ImGui::EndChild();
    ImGui::End();
    return cancel_clicked;
}

}  // namespace

KeyCapture capture_key(std::span<const KeyDown> key_downs) {
    KeyCapture capture;
    for (const KeyDown& key : key_downs) {
        // Presses with a modifier are skipped entirely, neither closing the dialog nor being taken
        // as a key.
        if (key.alt || key.ctrl || key.shift || command_modifier_held(key.ctrl, key.gui)) continue;
        if (key.keycode == KEY_ESCAPE) {
            // Escape after a letter closes the dialog but keeps that letter; e.g. 'a' then Escape
            // gives key 'a' and a close request.
            capture.close_requested = true;
        } else if (is_digit_key(key.keycode) || is_letter_key(key.keycode)) {
            capture.key = static_cast<char32_t>(key.keycode);
            capture.close_requested = true;
        }
    }
    return capture;
}

std::optional<KeyAssignment> KeyAssignmentModal::show(const FrameContext& frame) {
    if (!open) return std::nullopt;
    // Drawing happens before key reading, and a key captured in the same frame as a Cancel click
    // is still returned.
    const bool cancel_clicked = draw_dialog(frame);
    const KeyCapture capture = capture_key(frame.key_downs);
    std::optional<KeyAssignment> result;
    if (capture.key) result = KeyAssignment{receiver_id, module_id, *capture.key};
    // The flag is cleared only after the result is built, so a captured key is delivered exactly
    // in the frame that closes the dialog.
    if (cancel_clicked || capture.close_requested) open = false;
    return result;
}
