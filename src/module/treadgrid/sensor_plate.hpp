#pragma once
// One floor plate as received (or restored from the settings), and the ids derived from it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "module/guarded.hpp"

inline constexpr std::size_t FIELD_COUNT = 8;
inline constexpr std::uint8_t DEFAULT_THRESHOLD = 180;

struct SensorPlate {
    std::array<char32_t, FIELD_COUNT> keys{};
    // Milliseconds since the Unix epoch; 64 bits hold any date this program will see.
    std::uint64_t last_update_ms = 0;
    std::array<std::uint8_t, FIELD_COUNT> values{};
    std::array<std::uint8_t, FIELD_COUNT> thresholds{};
    std::array<bool, FIELD_COUNT> meaning_bits{};
    std::string receiver_id;
    std::string module_id;
    std::uint8_t meaning = 0;
    bool is_live = false;
    // Per field, the key under which the reader last recorded it active; none while it is
    // recorded inactive. Only the reader writes it: a press or release is decided against it,
    // not against the old readings, so a new threshold or key still ends the step it ended.
    std::array<std::optional<char32_t>, FIELD_COUNT> recorded_keys{};

    // receiver_id "_" module_id: the key of the settings maps and of the table rows.
    std::string plate_id() const;
    // plate_id "_" field index.
    std::string field_id(std::size_t field) const;
    // A field is active when its reading is strictly above its threshold.
    bool field_active(std::size_t field) const;
};

using SensorList = std::vector<SensorPlate>;
using SharedSensors = std::shared_ptr<Guarded<SensorList>>;

// Receiver id and module id of a plate id, around its first "_" (the module id may hold more);
// none without one.
std::optional<std::pair<std::string, std::string>> split_plate_id(std::string_view plate_id);

// Where in the list the first live plate with this plate id stands; none when no live plate has
// it. An offline plate of the same id does not count.
std::optional<std::size_t> first_live_plate(const SensorList& sensors, std::string_view plate_id);
