#include "platform/serial/usb_devices.hpp"

#include <libusb.h>

#include <mutex>

namespace {

// The default context is set up on first use and kept for the life of the process. A failed
// start (no USB file system yet, say) is tried again at the next search.
bool libusb_ready() {
    static std::mutex MUTEX;
    static bool READY = false;
    std::lock_guard lock(MUTEX);
    if (!READY) READY = libusb_init(nullptr) == LIBUSB_SUCCESS;
    return READY;
}

}  // namespace

std::optional<std::vector<UsbDeviceIds>> list_usb_devices() {
    if (!libusb_ready()) return std::nullopt;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(nullptr, &list);
    if (count < 0) return std::nullopt;
    std::vector<UsbDeviceIds> devices;
    devices.reserve(static_cast<std::size_t>(count));
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS) continue;
        devices.push_back({descriptor.idVendor, descriptor.idProduct});
    }
    libusb_free_device_list(list, 1);
    return devices;
}
