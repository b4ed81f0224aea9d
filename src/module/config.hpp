#pragma once
// The settings kept between runs: each plate's threshold and key, and the language, stored as
// JSON in treadgrid_config.json. An unusable file gives the defaults; a failed save is ignored.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/i18n.hpp"

inline constexpr const char* CONFIG_FILE_NAME = "treadgrid_config.json";

struct TreadGridConfig {
    // Plate id -> threshold applied to all eight fields of the plate.
    std::map<std::string, std::uint8_t> thresholds;
    // Plate id -> key text; its first character is the plate's key.
    std::map<std::string, std::string> key_assignments;
    // The defaults take the system's language, detected anew for every default record.
    Language language = detect_system_language();

    // The record in the file, or the defaults when the file is missing, unreadable or invalid.
    static TreadGridConfig load_or_default(const std::filesystem::path& path);

    // The record held by a settings file's bytes, or nothing when they break a reading rule.
    static std::optional<TreadGridConfig> parse(std::string_view text);

    // The file's bytes for this record; nothing when a text is not valid UTF-8.
    std::optional<std::string> serialize() const;

    // Replaces the file, in one step through a temporary file where the folder takes one and in
    // place otherwise; false when it could not. Never throws: callers ignore failures.
    bool auto_save(const std::filesystem::path& path) const;

    // Adds the threshold only for a plate id not known yet.
    void ensure_threshold(std::string id, std::uint8_t value);

    // Every plate id of either map, once each, in byte-wise ascending order.
    std::vector<std::string> get_all_sensor_ids() const;

    bool operator==(const TreadGridConfig&) const = default;
};
