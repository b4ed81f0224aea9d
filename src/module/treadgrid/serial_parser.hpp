#pragma once
// Cuts receiver frames out of the received byte stream and turns each acceptable one into a
// plate. Keeps the bytes that may still start a frame between calls.

#include <cstdint>
#include <span>
#include <vector>

#include "module/treadgrid/sensor_plate.hpp"

class SerialParser {
  public:
    std::vector<SensorPlate> parse_data(std::span<const std::uint8_t> data);

    // Received bytes not consumed yet; at most 16 after a call.
    std::vector<std::uint8_t> buffer;
};
