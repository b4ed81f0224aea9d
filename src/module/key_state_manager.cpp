#include "module/key_state_manager.hpp"

#include <cstdio>
#include <utility>

#include "text/utf8.hpp"

namespace {

const char* state_text(bool state) { return state ? "true" : "false"; }

// Written in one piece and flushed, so a reader at the other end of a pipe sees each line as it
// happens. A console that cannot be written must not disturb the sensor link.
void write_state_line(const std::string& key_text, bool old_state, bool new_state,
                      const std::string& key_field_id) {
    std::string line = "  Key '";
    line += key_text;
    line += "' state changed: ";
    line += state_text(old_state);
    line += " -> ";
    line += state_text(new_state);
    line += " (field: ";
    line += key_field_id;
    line += ")\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
        std::fflush(stdout) != 0) {
        std::clearerr(stdout);
    }
}

}  // namespace

KeyStateManager::KeyStateManager(MonotonicClock now) : now_(std::move(now)) {
    for (char32_t key : AVAILABLE_KEYS) key_states_.emplace(key, false);
}

// A key-field id begins with its key's encoding and "_", and no encoding is a prefix of another,
// so the fields whose ids begin with a key's prefix are exactly those recorded under that key;
// counting their true states per key gives the combined state without a scan.
void KeyStateManager::set_key_state_for_field(char32_t key, bool pressed, std::string field_id) {
    const std::string key_text = utf8_encode(key);
    std::string key_field_id = key_text;
    key_field_id += '_';
    key_field_id += field_id;

    std::size_t& active_fields = active_field_counts_[key];
    const auto [entry, added] = field_states_.try_emplace(key_field_id, pressed);
    if (!added) {
        if (entry->second) --active_fields;
        entry->second = pressed;
    }
    if (pressed) ++active_fields;
    const bool new_state = active_fields > 0;

    bool& stored_state = key_states_[key];
    const bool old_state = stored_state;
    stored_state = new_state;

    if (!new_state) {
        press_times_.erase(key);
    } else if (!old_state) {
        press_times_.insert_or_assign(key, now_());
    }

    if (old_state != new_state) write_state_line(key_text, old_state, new_state, key_field_id);
}
