#include "module/treadgrid/plate_merge.hpp"

#include <algorithm>
#include <unordered_set>

namespace {

void merge_into_known(SensorPlate& known, const SensorPlate& received,
                      Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                      const std::atomic<bool>& simulation_enabled) {
    std::array<bool, FIELD_COUNT> was_active{};
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        was_active[field] = known.field_active(field);
    }
    // Keys and thresholds stay: the user interface may have set them.
    known.is_live = true;
    known.last_update_ms = received.last_update_ms;
    known.values = received.values;
    known.meaning = received.meaning;
    known.meaning_bits = received.meaning_bits;
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        bool active = known.field_active(field);
        if (active == was_active[field]) continue;
        update_key_state_direct(key_state, active, known.keys[field], known.field_id(field));
        simulate_key_press(key_sender, known.keys[field], active, simulation_enabled);
    }
}

void append_new(SensorList& sensors, SensorPlate plate, Guarded<KeyStateManager>& key_state,
                const KeySender& key_sender, const std::atomic<bool>& simulation_enabled) {
    char32_t key = choose_automatic_key(sensors);
    plate.keys.fill(key);
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        bool active = plate.field_active(field);
        update_key_state_direct(key_state, active, key, plate.field_id(field));
        // A new plate has no earlier state to release.
        if (active) simulate_key_press(key_sender, key, true, simulation_enabled);
    }
    sensors.push_back(std::move(plate));
}

}  // namespace

char32_t choose_automatic_key(const SensorList& sensors) {
    std::unordered_set<char32_t> in_use;
    for (const SensorPlate& plate : sensors) in_use.insert(plate.keys[0]);
    auto free_key = std::find_if(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end(),
                                 [&](char32_t key) { return !in_use.contains(key); });
    return free_key == AVAILABLE_KEYS.end() ? U'a' : *free_key;
}

void merge_received_plate(SensorList& sensors, SensorPlate plate,
                          Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                          const std::atomic<bool>& simulation_enabled) {
    auto known = std::find_if(sensors.begin(), sensors.end(), [&](const SensorPlate& candidate) {
        return candidate.receiver_id == plate.receiver_id && candidate.module_id == plate.module_id;
    });
    if (known != sensors.end()) {
        merge_into_known(*known, plate, key_state, key_sender, simulation_enabled);
    } else {
        append_new(sensors, std::move(plate), key_state, key_sender, simulation_enabled);
    }
}
