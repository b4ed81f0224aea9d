/*
 * Helpers of TreadGridConfig that work on its two plate maps.
 */
#include "module/config.hpp"

#include <algorithm>
#include <iterator>

void TreadGridConfig::ensure_threshold(std::string id, std::uint8_t value) {
    // An id that already has a threshold keeps it.
    thresholds.try_emplace(std::move(id), value);
}

std::vector<std::string> TreadGridConfig::get_all_sensor_ids() const {
    // std::map orders std::string keys by unsigned byte values already.
    std::vector<std::string> ids;
    const auto key = [](const auto& entry) -> const std::string& { return entry.first; };
    std::vector<std::string> threshold_ids;
    std::vector<std::string> key_ids;
    std::transform(thresholds.begin(), thresholds.end(), std::back_inserter(threshold_ids), key);
    std::transform(key_assignments.begin(), key_assignments.end(), std::back_inserter(key_ids),
                   key);
    // set_union needs both inputs sorted, which the map order provides. Example: thresholds {a, c}
    // and keys {b, c} give a, b, c.
    std::set_union(threshold_ids.begin(), threshold_ids.end(), key_ids.begin(), key_ids.end(),
                   std::back_inserter(ids));
    return ids;
}
