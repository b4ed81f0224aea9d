#pragma once
// Which Windows device instance ids name a USB serial device with given ids.

#include <cstdint>
#include <string>

// "USB\VID_xxxx&PID_xxxx\..." or FTDI's own bus form "FTDIBUS\VID_xxxx+PID_xxxx+...\...",
// in any letter case, with these hexadecimal ids.
bool instance_id_names_usb_device(std::string instance_id, std::uint16_t vendor_id,
                                  std::uint16_t product_id);
