/*
 * Filters the device list by the two ids and asks the port lookup only for devices that match.
 */
#include "module/treadgrid/receiver_discovery.hpp"

#include "platform/serial/serial_port_lookup.hpp"

std::optional<std::string> find_serial_device(std::uint16_t vendor_id, std::uint16_t product_id) {
    return find_serial_device_among(list_usb_devices(), vendor_id, product_id,
                                    find_serial_port_for);
}

std::optional<std::string> find_serial_device_among(
    const std::optional<std::vector<UsbDeviceIds>>& devices, std::uint16_t vendor_id,
    std::uint16_t product_id,
    const std::function<std::optional<std::string>(std::uint16_t, std::uint16_t)>& find_port) {
    // No device list means no port.
    if (!devices) return std::nullopt;
    for (const UsbDeviceIds& device : *devices) {
        if (device.vendor_id != vendor_id || device.product_id != product_id) continue;
        // If a matching device's port lookup yields none, the search goes on to the next device.
        if (auto port = find_port(vendor_id, product_id)) return port;
    }
    return std::nullopt;
}
