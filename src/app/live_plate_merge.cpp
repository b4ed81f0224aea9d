/*
 * Reconciles live plates with the saved settings and removes offline plates that a live plate now
 * stands for. merge_live_plates sorts each unprocessed live id into known or new, judged against
 * the settings as they were when the call began. It gives saved values to the known ids and writes
 * the new ids into the settings, marks both kinds as processed, and then removes covered offline
 * plates. The two visibility helpers only read the list and the settings.
 */
#include "app/live_plate_merge.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "text/utf8.hpp"

namespace {

// Every field of the plate takes the saved key and the saved threshold. Each map is checked on its
// own, so an id found in only one map changes only that value, and a key text with no first scalar
// leaves the keys unchanged.
void apply_saved_settings(SensorPlate& plate, const TreadGridConfig& config,
                          const std::string& plate_id) {
    if (auto saved = config.key_assignments.find(plate_id); saved != config.key_assignments.end()) {
        if (auto key = first_scalar(saved->second)) plate.keys.fill(*key);
    }
    if (auto saved = config.thresholds.find(plate_id); saved != config.thresholds.end()) {
        plate.thresholds.fill(saved->second);
    }
}

// The pairs sort by id, then by position, so offline plates that share an id sit together and
// lower_bound finds the first of them. Example: ("r_2",5) and ("r_1",3) sort with r_1 first; a
// live r_2 marks the second entry, and position 5 is erased.
void remove_covered_offline_plates(SensorList& sensors) {
    // Once the floor is live, offline plates are few: every live plate looks its id up among
    // theirs, so no frame builds a set of every live id.
    std::vector<std::pair<std::string, std::size_t>> offline;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (!sensors[i].is_live) offline.emplace_back(sensors[i].plate_id(), i);
    }
    if (offline.empty()) return;
    std::sort(offline.begin(), offline.end());
    std::vector<bool> is_covered(offline.size());
    for (const SensorPlate& plate : sensors) {
        if (!plate.is_live) continue;
        const std::string id = plate.plate_id();
        auto same_id = std::lower_bound(
            offline.begin(), offline.end(), id,
            [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
        for (; same_id != offline.end() && same_id->first == id; ++same_id) {
            is_covered[static_cast<std::size_t>(same_id - offline.begin())] = true;
        }
    }
    std::vector<std::size_t> covered;
    for (std::size_t i = 0; i < offline.size(); ++i) {
        if (is_covered[i]) covered.push_back(offline[i].second);
    }
    // From the highest position down, so that the positions still to go stay valid.
    std::sort(covered.begin(), covered.end(), std::greater<>());
    for (const std::size_t position : covered) {
        sensors.erase(sensors.begin() + static_cast<std::ptrdiff_t>(position));
    }
}

}  // namespace

bool merge_live_plates(SensorList& sensors, TreadGridConfig& config,
                       std::set<std::string>& processed_live_ids) {
    std::vector<std::string> known_ids;
    std::vector<std::string> new_ids;
    for (const SensorPlate& plate : sensors) {
        if (!plate.is_live) continue;
        std::string plate_id = plate.plate_id();
        // An id stays in the set, so later calls skip it whatever its plate or the settings hold
        // by then.
        if (processed_live_ids.contains(plate_id)) continue;
        // The ids are classified before any settings change, so an id added further down is never
        // also treated as known. An id that several live plates carry is queued once per plate;
        // the repeat finds the same first plate and changes nothing new.
        const bool known =
            config.key_assignments.contains(plate_id) || config.thresholds.contains(plate_id);
        (known ? known_ids : new_ids).push_back(std::move(plate_id));
    }

    for (const std::string& plate_id : known_ids) {
        if (const auto index = first_live_plate(sensors, plate_id)) {
            apply_saved_settings(sensors[*index], config, plate_id);
        }
        processed_live_ids.insert(plate_id);
    }

    bool settings_changed = false;
    for (const std::string& plate_id : new_ids) {
        if (const auto index = first_live_plate(sensors, plate_id)) {
            const SensorPlate& plate = sensors[*index];
            // The first field's threshold and key stand for the whole plate.
            config.ensure_threshold(plate_id, plate.thresholds[0]);
            config.key_assignments[plate_id] = utf8_encode(plate.keys[0]);
        }
        processed_live_ids.insert(plate_id);
        settings_changed = true;
    }

    // This runs on every call, also when no id was new, so an offline plate goes as soon as any
    // live plate with its id is in the list.
    remove_covered_offline_plates(sensors);
    return settings_changed;
}

bool plates_known(const SensorList& sensors, const TreadGridConfig& config) {
    return !sensors.empty() || !config.thresholds.empty() || !config.key_assignments.empty();
}

bool is_table_visible(bool connected, const SensorList& sensors, const TreadGridConfig& config) {
    return connected && plates_known(sensors, config);
}
