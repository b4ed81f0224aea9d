#pragma once
// The characters the floor's plates carry, each once, in the order of the plates: what steps
// may press next, for the injector to make ready ahead of them.

#include <vector>

#include "module/treadgrid/sensor_plate.hpp"

std::vector<char32_t> floor_characters(const SensorList& sensors);
