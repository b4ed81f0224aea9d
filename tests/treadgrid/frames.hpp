/*
 * Builds receiver frames as byte vectors for the parser tests, and joins them with stray bytes
 * into streams through concat and stray. PlateSummary and summarize reduce parsed SensorPlates to
 * their id, meaning and values, so that results can be compared with == and printed by gtest,
 * leaving out the time stamp.
 */
#pragma once
// Receiver frames for the parser tests, and a comparable summary of a parsed plate.

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "module/treadgrid/sensor_plate.hpp"

using Bytes = std::vector<std::uint8_t>;

// Every field has a default, so a test sets only the fields it checks.
struct FrameFields {
    std::uint16_t receiver = 0x0AB3;
    std::uint16_t module = 0x0042;
    std::uint8_t meaning = 0x11;
    std::array<std::uint8_t, FIELD_COUNT> values = {1, 2, 3, 4, 5, 6, 7, 8};
};

// Layout: byte 0 is the prefix 0xFD, bytes 1-2 the receiver and 3-4 the module (high byte first),
// bytes 5, 6 and 8 are 0x55, byte 7 the meaning, and the values follow from byte 9. With the
// defaults the frame starts FD 0A B3 00 42 55 55 11 55 01 02.
inline Bytes frame(const FrameFields& fields) {
    Bytes bytes(9 + fields.values.size());
    bytes[0] = 0xFD;
    bytes[1] = static_cast<std::uint8_t>(fields.receiver >> 8);
    bytes[2] = static_cast<std::uint8_t>(fields.receiver & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(fields.module >> 8);
    bytes[4] = static_cast<std::uint8_t>(fields.module & 0xFF);
    bytes[5] = bytes[6] = bytes[8] = 0x55;
    bytes[7] = fields.meaning;
    std::copy(fields.values.begin(), fields.values.end(), bytes.begin() + 9);
    return bytes;
}

// Parts are appended in the order given; an empty list gives an empty stream.
inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Bytes without the prefix 0xFD.
inline Bytes stray(std::size_t count) { return Bytes(count, 0x20); }

// What a plate carries from its frame; the time stamp differs from run to run.
struct PlateSummary {
    std::string plate_id;
    std::array<std::uint8_t, FIELD_COUNT> values;
    std::uint8_t meaning;
    bool operator==(const PlateSummary&) const = default;
};

// The bytes are widened to int so that they print as numbers, not as characters.
inline std::ostream& operator<<(std::ostream& out, const PlateSummary& plate) {
    out << plate.plate_id << " meaning " << int{plate.meaning} << " values";
    for (auto value : plate.values) out << ' ' << int{value};
    return out;
}

// The summaries keep the order of the plates.
inline std::vector<PlateSummary> summarize(const std::vector<SensorPlate>& plates) {
    std::vector<PlateSummary> summaries;
    for (const SensorPlate& plate : plates) {
        summaries.push_back({plate.plate_id(), plate.values, plate.meaning});
    }
    return summaries;
}
