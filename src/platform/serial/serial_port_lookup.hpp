#pragma once
// Which serial port to open for a USB serial device that is plugged in, by operating system.

#include <cstdint>
#include <optional>
#include <string>

// Linux and macOS: the first serial device entry of "/dev" in listing order, whichever device
// it belongs to. Windows: the first serial port whose USB ids match. None when there is none.
std::optional<std::string> find_serial_port_for(std::uint16_t vendor_id, std::uint16_t product_id);
