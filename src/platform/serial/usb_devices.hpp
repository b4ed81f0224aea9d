#pragma once
// The vendor and product ids of the USB devices plugged in, read through libusb's default
// context without opening any device.

#include <cstdint>
#include <optional>
#include <vector>

struct UsbDeviceIds {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    bool operator==(const UsbDeviceIds&) const = default;
};

// In libusb's order, leaving out devices whose descriptor cannot be read; none when libusb
// cannot be initialised or the device list cannot be had. Safe from several threads.
std::optional<std::vector<UsbDeviceIds>> list_usb_devices();
