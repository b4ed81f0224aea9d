#pragma once
// Plates restored from the settings at start-up, before any frame has arrived.

#include <string>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"

// The plate for one saved plate id; the id must contain "_".
SensorPlate make_offline_plate(const std::string& plate_id, const TreadGridConfig& config);

// Appends one offline plate per saved plate id, in ascending id order; ids without "_" get none.
void add_offline_plates(SensorList& sensors, const TreadGridConfig& config);
