#pragma once
// Byte streams for the parser tests, and a comparable summary of a parsed plate.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "module/treadgrid/sensor_plate.hpp"
#include "support/receiver_frames.hpp"

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame_bytes(const FrameFields& fields) {
    const Frame frame = make_frame(fields);
    return Bytes(frame.begin(), frame.end());
}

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

inline std::ostream& operator<<(std::ostream& out, const PlateSummary& plate) {
    out << plate.plate_id << " meaning " << int{plate.meaning} << " values";
    for (auto value : plate.values) out << ' ' << int{value};
    return out;
}

inline std::vector<PlateSummary> summarize(const std::vector<SensorPlate>& plates) {
    std::vector<PlateSummary> summaries;
    for (const SensorPlate& plate : plates) {
        summaries.push_back({plate.plate_id(), plate.values, plate.meaning});
    }
    return summaries;
}
