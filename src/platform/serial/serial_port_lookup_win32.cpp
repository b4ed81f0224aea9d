// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/serial/serial_port_lookup.hpp"
#include "platform/serial/serial_port_lookup_win32.hpp"

namespace {

// The hexadecimal id after tag ("VID_", "PID_") in a device instance id, or -1.
long id_after(const std::string& instance_id, const std::string& tag) {
    // For "USB\VID_0403&PID_6001", "VID_" is found at 4, the digits are "0403", and the result is
    // 0x0403, which is 1027.
    std::size_t at = instance_id.find(tag);
    // Fewer than four characters after the tag give -1, which no uint16_t id equals, so the device
    // is not matched.
    if (at == std::string::npos || at + tag.size() + 4 > instance_id.size()) return -1;
    std::string digits = instance_id.substr(at + tag.size(), 4);
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    }
    return std::strtol(digits.c_str(), nullptr, 16);
}

std::string instance_id_of(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    // Instance ids are at most 200 characters (MAX_DEVICE_ID_LEN).
    char id[201] = {};
    // On failure the empty id has no USB prefix, so the device is skipped.
    if (!SetupDiGetDeviceInstanceIdA(devices, &device, id, sizeof(id), nullptr)) return {};
    return id;
}

std::string port_name_of(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    char name[256] = {};
    // One byte is kept back, so the zeroed buffer stays terminated even when the stored value
    // lacks a terminator.
    DWORD size = sizeof(name) - 1;
    DWORD type = 0;
    LONG status =
        RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    return name;
}

}  // namespace

bool instance_id_names_usb_device(std::string instance_id, std::uint16_t vendor_id,
                                  std::uint16_t product_id) {
    // The copy is upper-cased, so "usb\vid_..." and "USB\VID_..." match alike.
    for (char& c : instance_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // rfind at position 0 tests only for a prefix.
    bool on_usb = instance_id.rfind("USB\\", 0) == 0 || instance_id.rfind("FTDIBUS\\", 0) == 0;
    return on_usb && id_after(instance_id, "VID_") == vendor_id &&
           id_after(instance_id, "PID_") == product_id;
}

std::optional<std::string> find_serial_port_for(std::uint16_t vendor_id, std::uint16_t product_id) {
    HDEVINFO devices = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    // The loop ends at the first COM port found or when the enumeration runs out of devices.
    for (DWORD index = 0; !found && SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        if (!instance_id_names_usb_device(instance_id_of(devices, device), vendor_id, product_id)) {
            continue;
        }
        std::string name = port_name_of(devices, device);
        // The ports class also holds printer ports.
        if (name.rfind("COM", 0) == 0) found = name;
    }
    // The list is freed whether or not a port was found.
    SetupDiDestroyDeviceInfoList(devices);
    return found;
}
