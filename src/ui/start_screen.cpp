/*
 * Draws the start page top-down in one column: space, the logo scaled to fit its box, a status
 * line saying what to do next, and at the foot of the column a picture of the receiver or the
 * plug. show_start_screen fetches the three textures through per-thread theme caches, passing
 * frame.dark along, and hands them to draw_start_screen. That function measures the column from
 * the cursor and the free width before anything moves the cursor, and every helper lays its item
 * out against that column.
 */
#include "ui/start_screen.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "module/i18n.hpp"
#include "ui/image_utils.hpp"

namespace {

constexpr float SPACE_ABOVE_LOGO = 100;
const ImVec2 LOGO_MAX_SIZE = {230, 130};
constexpr float SPACE_BELOW_LOGO = 20;
const ImVec2 PICTURE_MAX_SIZE = {130, 230};

// Example: when not connected the result is InsertReceiver whatever plates_known says; when
// connected with no known plates it is PowerUpFloor.
TextKey status_text(bool connected, bool plates_known) {
    if (!connected) return TextKey::InsertReceiver;
    return plates_known ? TextKey::ReadyToStart : TextKey::PowerUpFloor;
}

// One point per texture pixel, scaled down keeping the aspect ratio only to fit `max`.
ImVec2 shown_size(const Texture& texture, ImVec2 max) {
    const float width = static_cast<float>(texture.width());
    const float height = static_cast<float>(texture.height());
    // The 1 keeps small textures at their own size. Example: a 460 by 130 texture in a 230 by 130
    // box gives min(1, 0.5, 1) = 0.5, so it is shown at 230 by 65.
    const float scale = std::min({1.0f, max.x / width, max.y / height});
    return {width * scale, height * scale};
}

// The column is the region the page starts in; every item is centred in it.
struct Column {
    float left;
    float width;
    // Floored so the item starts on a whole point. Example: left 10, width 300, item 101 gives
    // floor(10 + 99.5) = 109.
    float centred_x(float item_width) const { return std::floor(left + (width - item_width) / 2); }
};

void add_space(float height) {
    // Moves only the cursor's y, in screen coordinates; nothing is drawn.
    ImGui::SetCursorScreenPos(
        {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y + height});
}

void add_centred_image(const Column& column, const Texture& texture, ImVec2 max) {
    const ImVec2 size = shown_size(texture, max);
    ImGui::SetCursorScreenPos({column.centred_x(size.x), ImGui::GetCursorScreenPos().y});
    ImGui::Image(texture.id(), size);
}

// Wrapped at the column's width like any label; centred while it fits on one line.
void add_centred_label(const Column& column, const char* text, ImFont* font) {
    if (font) ImGui::PushFont(font);
    // Measured with wrapping at the column width, so the text is laid out as it will wrap below.
    const float text_width = ImGui::CalcTextSize(text, nullptr, false, column.width).x;
    // A text wider than the column would centre left of it; the max keeps it at the column's left
    // edge.
    const float x = std::max(column.left, column.centred_x(text_width));
    const float y = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos({x, y});
    // PushTextWrapPos takes a window-local x, so the column's right edge is found by adding the
    // screen distance from the cursor to that edge onto the cursor's local x.
    const float column_right_local = ImGui::GetCursorPosX() + (column.left + column.width - x);
    ImGui::PushTextWrapPos(column_right_local);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    if (font) ImGui::PopFont();
}

}  // namespace

void show_start_screen(const FrameContext& frame, bool connected, bool plates_known) {
    // Only the user-interface thread draws; each picture use keeps its own texture.
    thread_local ThemeTextureCache LOGO_TEXTURE;
    thread_local ThemeTextureCache LOGO_PLUG;
    thread_local ThemeTextureCache LOGO_USB;

    StartScreenPictures pictures;
    pictures.logo = get_theme_texture(LOGO_TEXTURE, frame.dark, [&] {
        return load_logo_texture(frame.textures, frame.dark, "treadgrid_colored_logo", 230, 130);
    });
    pictures.plug = get_theme_texture(LOGO_PLUG, frame.dark, [&] {
        return load_logo_texture(frame.textures, frame.dark, "plug", 80, 131);
    });
    pictures.usb = get_theme_texture(LOGO_USB, frame.dark, [&] {
        return load_logo_texture(frame.textures, frame.dark, "usb", 64, 160);
    });
    draw_start_screen(frame, connected, plates_known, pictures);
}

void draw_start_screen(const FrameContext& frame, bool connected, bool plates_known,
                       const StartScreenPictures& pictures) {
    // Taken before any space is added: the column runs from the starting cursor across all the
    // free width.
    const Column column{ImGui::GetCursorScreenPos().x, ImGui::GetContentRegionAvail().x};

    add_space(SPACE_ABOVE_LOGO);
    // The optional may be empty or hold an empty handle; either way the logo is left out but the
    // spacing around it stays.
    if (pictures.logo && *pictures.logo) {
        add_centred_image(column, **pictures.logo, LOGO_MAX_SIZE);
    }
    add_space(SPACE_BELOW_LOGO);
    add_centred_label(column, translate(status_text(connected, plates_known)), frame.heading_font);
    show_status_picture(connected, pictures.usb, pictures.plug);
}

void show_status_picture(bool connected, const std::optional<TextureHandle>& usb,
                         const std::optional<TextureHandle>& plug) {
    const Texture* picture = nullptr;
    // Example: not connected with no usb picture falls back to the plug; when connected the plug
    // is shown, or nothing if it is missing.
    if (!connected && usb && *usb) {
        picture = usb->get();
    } else if (plug && *plug) {
        picture = plug->get();
    }
    if (!picture) return;

    const ImVec2 size = shown_size(*picture, PICTURE_MAX_SIZE);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 remaining = ImGui::GetContentRegionAvail();
    // Bottom-up: the picture stands on the foot of the column, never above what came before.
    const float top = std::max(origin.y, std::floor(origin.y + remaining.y - size.y));
    const Column column{origin.x, remaining.x};
    ImGui::SetCursorScreenPos({column.centred_x(size.x), top});
    ImGui::Image(picture->id(), size);
}
