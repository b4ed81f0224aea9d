#pragma once
// Receiver frames as the floor sends them, for writing into a pseudo-terminal.

#include <array>
#include <cstdint>

using Readings = std::array<std::uint8_t, 8>;
using Frame = std::array<std::uint8_t, 17>;

inline Frame make_frame(std::uint16_t receiver, std::uint16_t module, const Readings& readings,
                        std::uint8_t meaning = 0x11) {
    Frame frame{};
    frame[0] = 0xFD;
    frame[1] = static_cast<std::uint8_t>(receiver >> 8);
    frame[2] = static_cast<std::uint8_t>(receiver & 0xFF);
    frame[3] = static_cast<std::uint8_t>(module >> 8);
    frame[4] = static_cast<std::uint8_t>(module & 0xFF);
    frame[7] = meaning;
    for (std::size_t field = 0; field < readings.size(); ++field)
        frame[9 + field] = readings[field];
    return frame;
}
