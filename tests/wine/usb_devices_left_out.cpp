// The Windows test build has no libusb. No suite reaches the presence check: the sensor threads
// get their port search through their collaborators. The objects that name it still have to
// link, and a suite that did reach it must not pass on a made-up answer.

#include <cstdio>
#include <cstdlib>

#include "platform/serial/usb_devices.hpp"

std::optional<std::vector<UsbDeviceIds>> list_usb_devices() {
    std::fputs("list_usb_devices: the Windows test build leaves libusb out\n", stderr);
    std::abort();
}
