#include "ui/table_rows.hpp"

#include <imgui.h>

#include "ui/table_cells.hpp"

namespace {

enum Column { ID_COLUMN, ACTIVITY_COLUMN, THRESHOLD_COLUMN, KEY_COLUMN, ACTION_COLUMN };

// Cells lay out from the row's top; this centres one control's height in the row.
void begin_cell(int column, float row_height) {
    ImGui::TableSetColumnIndex(column);
    const float offset = (row_height - ImGui::GetFrameHeight()) * 0.5f;
    if (offset > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
}

}  // namespace

void show_table_rows(const FrameContext& frame, const std::vector<TableRow>& rows, float row_height,
                     SensorList& sensors, TreadGridConfig& config, bool& changed,
                     KeyAssignmentModal& key_assignment_modal) {
    // The table counts every row, which keeps the stripes, but a row wholly out of the body's
    // view would draw nothing, so its cells are left out. While an item is held, a slider dragged
    // out of view must stay submitted to stay active: then every row has its cells.
    const bool every_row = ImGui::IsAnyItemActive();
    for (const TableRow& row : rows) {
        ImGui::TableNextRow(ImGuiTableRowFlags_None, row_height);
        ImGui::TableSetColumnIndex(ID_COLUMN);
        if (!every_row && !ImGui::IsRectVisible(ImVec2(1, row_height))) continue;

        ImGui::PushID(row.plate_id.c_str());
        if (row.active) {
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ImGui::GetColorU32(ImGuiCol_Header));
            ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_color(selection_text_color(frame.dark)));
        }

        begin_cell(ID_COLUMN, row_height);
        id_cell(row);
        begin_cell(ACTIVITY_COLUMN, row_height);
        activity_cell(frame, sensors, row);
        begin_cell(THRESHOLD_COLUMN, row_height);
        threshold_cell(row, sensors, config, changed);
        begin_cell(KEY_COLUMN, row_height);
        key_cell(row);
        begin_cell(ACTION_COLUMN, row_height);
        action_cell(row, key_assignment_modal);

        if (row.active) ImGui::PopStyleColor();
        ImGui::PopID();
    }
}
