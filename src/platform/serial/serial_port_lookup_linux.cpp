#include <array>
#include <string_view>

#include "platform/serial/device_directory.hpp"
#include "platform/serial/serial_port_lookup.hpp"

std::optional<std::string> find_serial_port_for(std::uint16_t, std::uint16_t) {
    // USB serial bridges and modems; the entry is not tied to the device with the ids.
    static constexpr std::array<std::string_view, 2> PATTERNS = {"ttyUSB", "ttyACM"};
    return first_entry_containing("/dev", PATTERNS);
}
