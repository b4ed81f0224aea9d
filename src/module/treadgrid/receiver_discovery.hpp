#pragma once
// Finds the receiver by its USB ids and names the serial port to open for it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/usb_devices.hpp"

// The port of the first plugged-in USB device with these ids, or none. Cheap enough to call
// every 500 ms: the ports are looked up only once such a device is present.
std::optional<std::string> find_serial_device(std::uint16_t vendor_id, std::uint16_t product_id);

// The search over a given device list and port lookup; find_serial_device wires the real ones.
std::optional<std::string> find_serial_device_among(
    const std::optional<std::vector<UsbDeviceIds>>& devices, std::uint16_t vendor_id,
    std::uint16_t product_id,
    const std::function<std::optional<std::string>(std::uint16_t, std::uint16_t)>& find_port);
