/*
 * Checks the Windows receiver lookup. A table of device instance ids is run through
 * instance_id_names_usb_device for vendor 0x0403 and product 0x6001, and the real port lookup is
 * asked for ids that no device has.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/serial/serial_port_lookup.hpp"
#include "platform/serial/serial_port_lookup_win32.hpp"

TEST(WindowsReceiverIds, InstanceIdMustNameAUsbDeviceWithBothIds) {
    struct Case {
        std::string instance_id;
        bool matches;
    };
    // The matches differ in letter case, use the FTDIBUS form with + separators, or add an
    // interface suffix. The rest fail on another product or vendor, another bus (XUSB included), a
    // short id, a non-hex digit or an empty string.
    const Case cases[] = {
        {"USB\\VID_0403&PID_6001\\A50285BI", true},
        {"usb\\vid_0403&pid_6001\\a50285bi", true},
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", true},
        {"USB\\VID_0403&PID_6001&MI_00\\7&2A1B&0&0000", true},
        {"USB\\VID_0403&PID_6015\\A50285BI", false},
        {"USB\\VID_1A86&PID_6001\\5&1234", false},
        {"PCI\\VID_0403&PID_6001", false},
        {"XUSB\\VID_0403&PID_6001", false},
        {"ACPI\\PNP0501\\1", false},
        {"USB\\VID_04&PID_6001", false},
        {"USB\\VID_0403&PID_600", false},
        {"USB\\VID_0G03&PID_6001", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instance_id_names_usb_device(c.instance_id, 0x0403, 0x6001), c.matches)
            << c.instance_id;
    }
}

// The real lookup through the SetupAPI port list, which holds no device with these ids.
TEST(WindowsReceiverIds, NoPortForIdsThatNoDeviceHas) {
    EXPECT_EQ(find_serial_port_for(0xFFFF, 0xFFFF), std::nullopt);
}
