#pragma once
// The body of the sensor table: one row per listed plate, its five cells in column order.

#include <vector>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/window/window.hpp"
#include "ui/key_assignment_modal.hpp"
#include "ui/table_rules.hpp"

inline constexpr float ROW_HEIGHT = 24;

// Active rows are selected: the selection fill over the stripe, and the selection text colour
// for every text without a colour of its own.
void show_table_rows(const FrameContext& frame, const std::vector<TableRow>& rows, float row_height,
                     SensorList& sensors, TreadGridConfig& config, bool& changed,
                     KeyAssignmentModal& key_assignment_modal);
