/*
 * Draws the sensor table page once per frame: it fetches the logo and button icons for the current
 * theme, paints the watermark, lays out the framed table, then the bottom bar, then shows the
 * three dialogs. The watermark goes first so the table drawn afterwards in the same window lies
 * over it. The table and the key assignment dialog can both set `changed`; a captured key is
 * written to the plates and the settings in the same frame. The settings dialog gets the config
 * and its path directly and does not touch the returned flag.
 */
#include "ui/table_view.hpp"

#include <imgui.h>

#include "ui/bottom_bar.hpp"
#include "ui/image_utils.hpp"
#include "ui/playground_url.hpp"
#include "ui/table_layout.hpp"
#include "ui/table_rules.hpp"
#include "ui/table_watermark.hpp"

namespace {

thread_local ThemeTextureCache LOGO_TEXTURE;
thread_local ThemeTextureCache ICON_TEXTURE_BUTTON1;
thread_local ThemeTextureCache ICON_TEXTURE_BUTTON2;
thread_local ThemeTextureCache ICON_TEXTURE_BUTTON4;

constexpr float LOGO_WIDTH = 150;
constexpr float ICON_WIDTH = 15;
constexpr float FRAME_MARGIN = 30;
// The bottom bar: its space along the bottom edge and one row of buttons.
constexpr float BOTTOM_BAR_SPACE = 30;

// The loader is passed as a callable together with `frame.dark`, so whether and when the named
// image is loaded at the given width is left to get_theme_texture and its cache.
std::optional<TextureHandle> page_texture(const FrameContext& frame, ThemeTextureCache& cache,
                                          const char* image_name, float width) {
    return get_theme_texture(cache, frame.dark, [&] {
        return load_logo_texture(frame.textures, frame.dark, image_name, width, std::nullopt);
    });
}

// An empty frame around the table that keeps the margin on all four sides; the cursor ends
// below it.
void framed_table(const FrameContext& frame, SensorList& sensors, TreadGridConfig& config,
                  bool& changed, KeyAssignmentModal& key_assignment_modal) {
    // Both values are read before the cursor moves, because the closing Dummy has to start at this
    // corner and span the full width.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + FRAME_MARGIN, origin.y + FRAME_MARGIN));
    // A table that must scroll stops above the bottom bar instead of running under it.
    const float bottom_bar_height = BOTTOM_BAR_SPACE + ImGui::GetFrameHeightWithSpacing();
    // With 800 x 600 available and a frame height with spacing of 25, the area is 740 wide and 600
    // - 60 - 55 = 485 high.
    const ImVec2 area(available.x - 2 * FRAME_MARGIN,
                      available.y - 2 * FRAME_MARGIN - bottom_bar_height);
    const float table_height =
        build_table(frame, area, sensors, config, changed, key_assignment_modal);
    // Resetting the cursor and reserving a single Dummy advances the layout past the whole frame;
    // a table 300 high reserves 360, so the bottom bar starts below it.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(available.x, table_height + 2 * FRAME_MARGIN));
}

}  // namespace

bool show_table(const FrameContext& frame, SensorList& sensors,
                KeyAssignmentModal& key_assignment_modal, PlaygroundModal& playground_modal,
                SettingsModal& settings_modal, TreadGridConfig& config,
                const std::filesystem::path& config_path, std::atomic<bool>& simulation_enabled,
                UrlOpener& url_opener) {
    // Set by the table's own edits through framed_table, and by a captured key assignment further
    // down.
    bool changed = false;
    const auto logo = page_texture(frame, LOGO_TEXTURE, "treadgrid_logo", LOGO_WIDTH);
    const auto playground_icon =
        page_texture(frame, ICON_TEXTURE_BUTTON1, "playground_button_icon", ICON_WIDTH);
    const auto keyboard_icon =
        page_texture(frame, ICON_TEXTURE_BUTTON2, "keyboard_button_icon", ICON_WIDTH);
    const auto stop_icon =
        page_texture(frame, ICON_TEXTURE_BUTTON4, "keyboard_stop_button", ICON_WIDTH);

    draw_watermark(logo);
    framed_table(frame, sensors, config, changed, key_assignment_modal);
    show_bottom_bar(frame, keyboard_icon, stop_icon, simulation_enabled, playground_icon, config,
                    playground_modal, settings_modal);

    // A dialog result is handled only after the page has been laid out; an empty optional means
    // nothing was captured this frame.
    if (auto assignment = key_assignment_modal.show(frame)) {
        apply_key_assignment(sensors, config, assignment->receiver_id, assignment->module_id,
                             assignment->key);
        changed = true;
    }
    if (playground_modal.show(frame)) {
        // A browser that cannot be started leaves the page as it is.
        url_opener.open(playground_url());
    }
    settings_modal.show(frame, config, config_path);
    return changed;
}
