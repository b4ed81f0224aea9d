#pragma once
// The line the key state prints on standard output for one change of a key's state.

#include <string>

inline std::string line(const std::string& key, bool from, bool to,
                        const std::string& key_field_id) {
    auto text = [](bool state) { return state ? "true" : "false"; };
    return "  Key '" + key + "' state changed: " + text(from) + " -> " + text(to) +
           " (field: " + key_field_id + ")\n";
}
