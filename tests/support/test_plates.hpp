#pragma once
// A plate as the tests need one: all eight fields alike, at rest (127).

#include <string>

#include "module/treadgrid/sensor_plate.hpp"

inline SensorPlate make_plate(const std::string& receiver, const std::string& module,
                              bool live = true, char32_t key = U'a',
                              std::uint8_t threshold = DEFAULT_THRESHOLD) {
    SensorPlate plate;
    plate.receiver_id = receiver;
    plate.module_id = module;
    plate.keys.fill(key);
    plate.thresholds.fill(threshold);
    plate.values.fill(127);
    plate.is_live = live;
    return plate;
}
