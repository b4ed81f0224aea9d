#pragma once
// The sensor table: five columns sized to their contents, a fixed header over a body that
// scrolls once its rows no longer fit.

#include <imgui.h>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/window/window.hpp"
#include "ui/key_assignment_modal.hpp"

inline constexpr float HEADER_HEIGHT = 28;

// The stripe of every second row: the look's background brightened by 5 in either look.
ImU32 stripe_color(bool dark);

// Draws the table at the cursor, as wide as the area and at most as high unless the body needs
// its minimum; returns the height it took.
float build_table(const FrameContext& frame, ImVec2 area, SensorList& sensors,
                  TreadGridConfig& config, bool& changed, KeyAssignmentModal& key_assignment_modal);

void show_table_header(const FrameContext& frame, float header_height);
