/*
 * Draws the body of each sensor-table cell for one TableRow and leaves the colours, numbers and
 * texts to the table rules. Cells only read the row, with two exceptions: the threshold slider
 * writes the live plate and the config and sets changed, and the assign button fills the
 * KeyAssignmentModal with the row's ids and opens it.
 */
#include "ui/table_cells.hpp"

#include <algorithm>
#include <cfloat>

#include "module/i18n.hpp"
#include "text/utf8.hpp"

namespace {

constexpr float ASSIGN_BUTTON_SPACE = 120;

void label(const std::string& text, std::optional<Rgb> color) {
    // Lowers the text to the baseline of framed widgets, so labels line up with the slider and the
    // button in the same row.
    ImGui::AlignTextToFramePadding();
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_color(*color));
    ImGui::TextUnformatted(text.c_str());
    if (color) ImGui::PopStyleColor();
}

}  // namespace

void id_cell(const TableRow& row) {
    // Joined by one blank, the same text widest_cells measures for the id column's width.
    label(row.receiver_id + " " + row.module_id,
          id_text_color(row.live_index.has_value(), row.active));
}

void activity_cell(const FrameContext& frame, const SensorList& sensors, const TableRow& row) {
    const bool live = row.live_index.has_value();
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram,
                          to_imgui_color(activity_fill_color(live, frame.dark)));
    if (live) {
        const SensorPlate& plate = sensors.at(*row.live_index);
        // A width of -FLT_MIN makes the bar reach the cell's right edge.
        ImGui::ProgressBar(activity_fraction(plate), ImVec2(-FLT_MIN, 0),
                           activity_text(activity_percent(plate)).c_str());
    } else {
        // An offline row shows a full bar without text, in the fill colour chosen above.
        ImGui::ProgressBar(1.0f, ImVec2(-FLT_MIN, 0), "");
    }
    ImGui::PopStyleColor();
}

void threshold_cell(const TableRow& row, SensorList& sensors, TreadGridConfig& config,
                    bool& changed) {
    const SensorPlate* live_plate = row.live_index ? &sensors.at(*row.live_index) : nullptr;
    // Starts from the saved threshold, else the live plate's first, else the offline default, and
    // shows it as a percent; the slider changes only this local copy until a change is applied.
    int percent = percent_of_raw(shown_threshold(config.thresholds, row.plate_id, live_plate));
    // AlwaysClamp keeps typed-in values between 0 and 100 as well.
    if (ImGui::SliderInt("##threshold", &percent, 0, 100, "%d %%", ImGuiSliderFlags_AlwaysClamp)) {
        apply_threshold_percent(sensors, row.live_index, config, row.plate_id, percent);
        changed = true;
    }
}

void key_cell(const TableRow& row) {
    label(utf8_encode(row.key),
          key_text_color(row.live_index.has_value(), row.active, row.plates_with_key));
}

void action_cell(const TableRow& row, KeyAssignmentModal& key_assignment_modal) {
    show_assign_button(key_assignment_modal, row.receiver_id, row.module_id);
}

void show_assign_button(KeyAssignmentModal& key_assignment_modal, const std::string& receiver_id,
                        const std::string& module_id) {
    const float line_end = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // The button starts 120 points before the end of the line, or at the cursor when the cell is
    // narrower than that.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), line_end - ASSIGN_BUTTON_SPACE));
    // The ### part keeps the button's id fixed while its translated label changes; the PushID of
    // each row keeps one row's button apart from the next.
    const std::string button_label = std::string(translate(TextKey::AssignKey)) + "###assign_key";
    if (ImGui::Button(button_label.c_str())) {
        key_assignment_modal.open = true;
        key_assignment_modal.receiver_id = receiver_id;
        key_assignment_modal.module_id = module_id;
    }
}
