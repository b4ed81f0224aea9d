#include "app/floor_characters.hpp"

#include <algorithm>

std::vector<char32_t> floor_characters(const SensorList& sensors) {
    std::vector<char32_t> in_order;
    // Looked up in a sorted copy: a large floor has many plates but few characters.
    std::vector<char32_t> seen;
    for (const SensorPlate& plate : sensors) {
        char32_t previous = 0;
        for (char32_t key : plate.keys) {
            // A plate's fields carry one key in practice: one lookup per plate.
            if (key == previous) continue;
            previous = key;
            const auto place = std::lower_bound(seen.begin(), seen.end(), key);
            if (place != seen.end() && *place == key) continue;
            seen.insert(place, key);
            in_order.push_back(key);
        }
    }
    return in_order;
}
