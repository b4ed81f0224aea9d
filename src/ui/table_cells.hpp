#pragma once
// The bodies of the five cells of one row of the sensor table, drawn into the current cell.

#include <imgui.h>

#include <string>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/window/window.hpp"
#include "ui/key_assignment_modal.hpp"
#include "ui/table_rules.hpp"

inline ImVec4 to_imgui_color(Rgb color) {
    return ImGui::ColorConvertU32ToFloat4(IM_COL32(color.r, color.g, color.b, 255));
}

// The two ids apart by a blank: white while active, grey offline.
void id_cell(const TableRow& row);

// A live row's largest reading as a bar with "N %"; an offline row's bar is full, grey, bare.
void activity_cell(const FrameContext& frame, const SensorList& sensors, const TableRow& row);

// A slider in percent; a change reaches the live plate and the settings at once.
void threshold_cell(const TableRow& row, SensorList& sensors, TreadGridConfig& config,
                    bool& changed);

// The row's effective key, red while another plate has it too.
void key_cell(const TableRow& row);

void action_cell(const TableRow& row, KeyAssignmentModal& key_assignment_modal);

// The Assign Key button, 120 points before the end of the line; a click opens the dialog for
// these ids.
void show_assign_button(KeyAssignmentModal& key_assignment_modal, const std::string& receiver_id,
                        const std::string& module_id);
