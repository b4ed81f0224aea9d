#include "module/treadgrid/sensor_plate.hpp"

std::string SensorPlate::plate_id() const { return receiver_id + "_" + module_id; }

std::string SensorPlate::field_id(std::size_t field) const {
    return plate_id() + "_" + std::to_string(field);
}

bool SensorPlate::field_active(std::size_t field) const {
    return values[field] > thresholds[field];
}
