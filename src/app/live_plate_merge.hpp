#pragma once
// Once per run and live plate id: a plate the settings know takes its saved key and threshold;
// a new one enters the settings with its own. Offline plates that a live plate covers go.

#include <set>
#include <string>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"

// Returns true when the settings gained an entry and must be saved.
bool merge_live_plates(SensorList& sensors, TreadGridConfig& config,
                       std::set<std::string>& processed_live_ids);

// The table page shows while the receiver is present and anything is known about plates.
bool is_table_visible(bool connected, const SensorList& sensors, const TreadGridConfig& config);

// Plates are known when the list or either settings map is not empty.
bool plates_known(const SensorList& sensors, const TreadGridConfig& config);
