/*
 * Builds the plates restored from the settings, each marked not live. A plate carries its saved
 * key and threshold on every field, or the fallbacks where the settings lack them, along with
 * resting values and the receiver and module ids taken from the plate id.
 */
#include "app/offline_plates.hpp"

#include <utility>

#include "text/utf8.hpp"

namespace {

constexpr std::uint8_t RESTING_VALUE = 127;
constexpr std::uint8_t SENSOR_DATA_MEANING = 0x11;
constexpr char32_t FALLBACK_KEY = U'a';

}  // namespace

SensorPlate make_offline_plate(const std::string& plate_id, const TreadGridConfig& config) {
    SensorPlate plate;
    char32_t key = FALLBACK_KEY;
    if (auto saved = config.key_assignments.find(plate_id); saved != config.key_assignments.end()) {
        // A saved key text that yields no first scalar also falls back to 'a'.
        key = first_scalar(saved->second).value_or(FALLBACK_KEY);
    }
    std::uint8_t threshold = DEFAULT_THRESHOLD;
    if (auto saved = config.thresholds.find(plate_id); saved != config.thresholds.end()) {
        threshold = saved->second;
    }
    plate.keys.fill(key);
    plate.last_update_ms = 0;
    plate.values.fill(RESTING_VALUE);
    plate.thresholds.fill(threshold);
    plate.meaning = SENSOR_DATA_MEANING;
    // Element i receives bit i of the meaning, least significant bit first.
    for (std::size_t bit = 0; bit < plate.meaning_bits.size(); ++bit) {
        plate.meaning_bits[bit] = (SENSOR_DATA_MEANING >> bit) & 1;
    }
    if (auto ids = split_plate_id(plate_id)) {
        plate.receiver_id = std::move(ids->first);
        plate.module_id = std::move(ids->second);
    }
    plate.is_live = false;
    return plate;
}

void add_offline_plates(SensorList& sensors, const TreadGridConfig& config) {
    for (const std::string& plate_id : config.get_all_sensor_ids()) {
        // Ids that split_plate_id rejects are skipped, so make_offline_plate only receives ids
        // that split.
        if (!split_plate_id(plate_id)) continue;
        sensors.push_back(make_offline_plate(plate_id, config));
    }
}
