#pragma once
// Receiver frames as the floor sends them, for writing into a pseudo-terminal or feeding the
// parser.

#include <array>
#include <cstddef>
#include <cstdint>

using Readings = std::array<std::uint8_t, 8>;
using Frame = std::array<std::uint8_t, 17>;

struct FrameFields {
    std::uint16_t receiver = 0x0AB3;
    std::uint16_t module = 0x0042;
    std::uint8_t meaning = 0x11;
    Readings values = {1, 2, 3, 4, 5, 6, 7, 8};
};

// The bytes the reader skips (5, 6 and 8) are not zero, so a reader that used them would show.
inline Frame make_frame(const FrameFields& fields) {
    Frame frame{};
    frame[0] = 0xFD;
    frame[1] = static_cast<std::uint8_t>(fields.receiver >> 8);
    frame[2] = static_cast<std::uint8_t>(fields.receiver & 0xFF);
    frame[3] = static_cast<std::uint8_t>(fields.module >> 8);
    frame[4] = static_cast<std::uint8_t>(fields.module & 0xFF);
    frame[5] = frame[6] = frame[8] = 0x55;
    frame[7] = fields.meaning;
    for (std::size_t field = 0; field < fields.values.size(); ++field)
        frame[9 + field] = fields.values[field];
    return frame;
}

inline Frame make_frame(std::uint16_t receiver, std::uint16_t module, const Readings& readings,
                        std::uint8_t meaning = 0x11) {
    return make_frame(
        {.receiver = receiver, .module = module, .meaning = meaning, .values = readings});
}
