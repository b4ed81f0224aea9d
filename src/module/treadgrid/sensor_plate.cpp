/*
 * Builds plate and field ids as joined strings, and finds plates by those ids.
 */
#include "module/treadgrid/sensor_plate.hpp"

std::string SensorPlate::plate_id() const { return receiver_id + "_" + module_id; }

std::string SensorPlate::field_id(std::size_t field) const {
    // Receiver "R1" and module "M2" give plate "R1_M2", and field 3 of it is "R1_M2_3".
    return plate_id() + "_" + std::to_string(field);
}

bool SensorPlate::field_active(std::size_t field) const {
    // field must be below FIELD_COUNT; a reading of 180 under threshold 180 counts as inactive.
    return values[field] > thresholds[field];
}

std::optional<std::pair<std::string, std::string>> split_plate_id(std::string_view plate_id) {
    const auto separator = plate_id.find('_');
    if (separator == std::string_view::npos) return std::nullopt;
    // "R1_M2_3" splits into "R1" and "M2_3".
    return std::pair{std::string(plate_id.substr(0, separator)),
                     std::string(plate_id.substr(separator + 1))};
}

std::optional<std::size_t> first_live_plate(const SensorList& sensors, std::string_view plate_id) {
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i].is_live && sensors[i].plate_id() == plate_id) return i;
    }
    return std::nullopt;
}
