/*
 * Every change to a field passes through settle_field. It compares the key the field should hold
 * with the one recorded for it, then records a release of the old key and a press of the new one,
 * in both the key state and the key channel. Merging, moving steps to new keys and releasing the
 * floor differ only in the wanted state they pass for each field.
 */
#include "module/treadgrid/plate_merge.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

struct KeyOutput {
    Guarded<KeyStateManager>& key_state;
    const KeySender& key_sender;
    const std::atomic<bool>& simulation_enabled;

    // The key state is locked once for this call; the event goes out only while simulation is on,
    // but the key state is updated either way.
    void record(bool pressed, char32_t key, const SensorPlate& plate, std::size_t field) const {
        update_key_state_direct(key_state, pressed, key, plate.field_id(field));
        simulate_key_press(key_sender, key, pressed, simulation_enabled);
    }
};

// Brings the field's recorded key to the one it should hold (none when inactive): the old key
// is released before the new one is pressed.
void settle_field(SensorPlate& plate, std::size_t field, bool active, const KeyOutput& output) {
    const std::optional<char32_t> wanted =
        active ? std::optional(plate.keys[field]) : std::nullopt;
    std::optional<char32_t>& recorded = plate.recorded_keys[field];
    // Equal, including both none, means nothing changes and no event is sent.
    if (recorded == wanted) return;
    // Releasing first means the key state never shows one field holding two keys; for recorded 'a'
    // and wanted 'b' it records 'a' up, then 'b' down.
    if (recorded) output.record(false, *recorded, plate, field);
    if (wanted) output.record(true, *wanted, plate, field);
    recorded = wanted;
}

void merge_into_known(SensorPlate& known, const SensorPlate& received, const KeyOutput& output) {
    // Keys and thresholds stay: the user interface may have set them.
    known.is_live = true;
    known.last_update_ms = received.last_update_ms;
    known.values = received.values;
    known.meaning = received.meaning;
    known.meaning_bits = received.meaning_bits;
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        // Activity compares the new values against the known plate's own thresholds.
        settle_field(known, field, known.field_active(field), output);
    }
}

void append_new(SensorList& sensors, SensorPlate plate, const KeyOutput& output) {
    char32_t key = choose_automatic_key(sensors);
    // Every field of a new plate gets the same automatic key.
    plate.keys.fill(key);
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        bool active = plate.field_active(field);
        // Every field is recorded; a new plate has no earlier state to release.
        if (active) {
            settle_field(plate, field, true, output);
        } else {
            // An inactive field still gets an entry in the key state, recorded as false.
            update_key_state_direct(output.key_state, false, key, plate.field_id(field));
        }
    }
    sensors.push_back(std::move(plate));
}

}  // namespace

char32_t choose_automatic_key(const SensorList& sensors) {
    std::unordered_set<char32_t> in_use;
    // Only the first key of each plate counts; with plates on 'a' and 's' the result is 'd', the
    // next in pool order.
    for (const SensorPlate& plate : sensors) in_use.insert(plate.keys[0]);
    auto free_key = std::find_if(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end(),
                                 [&](char32_t key) { return !in_use.contains(key); });
    return free_key == AVAILABLE_KEYS.end() ? U'a' : *free_key;
}

void merge_received_plate(SensorList& sensors, SensorPlate plate,
                          Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                          const std::atomic<bool>& simulation_enabled) {
    const KeyOutput output{key_state, key_sender, simulation_enabled};
    auto known = std::find_if(sensors.begin(), sensors.end(), [&](const SensorPlate& candidate) {
        // A plate is identified by receiver and module id together; the first match is the one
        // updated.
        return candidate.receiver_id == plate.receiver_id && candidate.module_id == plate.module_id;
    });
    if (known != sensors.end()) {
        merge_into_known(*known, plate, output);
    } else {
        append_new(sensors, std::move(plate), output);
    }
}

void move_steps_to_new_keys(SensorList& sensors, Guarded<KeyStateManager>& key_state,
                            const KeySender& key_sender,
                            const std::atomic<bool>& simulation_enabled) {
    const KeyOutput output{key_state, key_sender, simulation_enabled};
    for (SensorPlate& plate : sensors) {
        for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
            // A field is wanted active exactly when it is already recorded active, so only steps
            // in progress move; a field already under its plate's key is left alone.
            settle_field(plate, field, plate.recorded_keys[field].has_value(), output);
        }
    }
}

void release_floor(SensorList& sensors, Guarded<KeyStateManager>& key_state,
                   const KeySender& key_sender, const std::atomic<bool>& simulation_enabled) {
    const KeyOutput output{key_state, key_sender, simulation_enabled};
    for (SensorPlate& plate : sensors) {
        for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
            settle_field(plate, field, false, output);
        }
    }
}

bool has_step_under_old_key(const SensorList& sensors) {
    return std::any_of(sensors.begin(), sensors.end(), [](const SensorPlate& plate) {
        for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
            const auto& recorded = plate.recorded_keys[field];
            if (recorded && *recorded != plate.keys[field]) return true;
        }
        return false;
    });
}
