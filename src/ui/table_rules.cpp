#include "ui/table_rules.hpp"

#include <algorithm>
#include <cmath>

#include "text/utf8.hpp"

namespace {

constexpr char32_t FALLBACK_KEY = U'a';
constexpr std::uint8_t RESTING_READING = 127;
constexpr float MIN_SCROLLED_BODY_HEIGHT = 200;

float percent_scale_fraction(std::uint8_t value) {
    const int above_rest = std::max(0, value - RESTING_READING);
    return static_cast<float>(above_rest) * 0.0078125f;
}

int rounded_percent(float fraction) { return static_cast<int>(std::round(fraction * 100.0f)); }

}  // namespace

std::optional<std::pair<std::string, std::string>> parse_sensor_id(std::string_view plate_id) {
    return split_plate_id(plate_id);
}

std::vector<TableRow> table_rows(const SensorList& sensors, const TreadGridConfig& config) {
    // std::string orders by unsigned bytes, which is the order the rows need. The first live
    // plate of an id claims it; a saved id only adds itself.
    std::map<std::string, std::optional<std::size_t>> ids;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i].is_live) ids.try_emplace(sensors[i].plate_id(), i);
    }
    for (std::string& id : config.get_all_sensor_ids()) ids.try_emplace(std::move(id));

    // Cells write thresholds only, so the counts hold for every key cell of the frame.
    const auto key_counts = plates_per_key(config, sensors);
    std::vector<TableRow> rows;
    rows.reserve(ids.size());
    for (const auto& [id, index] : ids) {
        TableRow row;
        if (index) {
            const SensorPlate& plate = sensors[*index];
            row = {id, index, plate.receiver_id, plate.module_id, plate_active(plate)};
        } else if (auto parts = parse_sensor_id(id)) {
            row = {id, std::nullopt, std::move(parts->first), std::move(parts->second), false};
        } else {
            continue;
        }
        row.key = effective_key(config, id, index ? &sensors[*index] : nullptr);
        if (const auto count = key_counts.find(row.key); count != key_counts.end()) {
            row.plates_with_key = count->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool plate_active(const SensorPlate& plate) {
    return *std::max_element(plate.values.begin(), plate.values.end()) > plate.thresholds[0];
}

int percent_of_raw(std::uint8_t raw) { return rounded_percent(percent_scale_fraction(raw)); }

std::uint8_t raw_of_percent(int percent) {
    const float raw = static_cast<float>(percent) / 100.0f * 128.0f + 127.0f;
    return static_cast<std::uint8_t>(std::clamp(raw, 0.0f, 255.0f));
}

float activity_fraction(const SensorPlate& plate) {
    return percent_scale_fraction(*std::max_element(plate.values.begin(), plate.values.end()));
}

std::string activity_text(const SensorPlate& plate) {
    return std::to_string(rounded_percent(activity_fraction(plate))) + " %";
}

std::uint8_t shown_threshold(const std::map<std::string, std::uint8_t>& thresholds,
                             const std::string& plate_id, const SensorPlate* live_plate) {
    if (auto saved = thresholds.find(plate_id); saved != thresholds.end()) return saved->second;
    if (live_plate) return live_plate->thresholds[0];
    return OFFLINE_ROW_THRESHOLD;
}

void apply_threshold_percent(SensorList& sensors, std::optional<std::size_t> live_index,
                             TreadGridConfig& config, const std::string& plate_id, int percent) {
    const std::uint8_t raw = raw_of_percent(std::clamp(percent, 0, 100));
    if (live_index) sensors.at(*live_index).thresholds.fill(raw);
    config.thresholds[plate_id] = raw;
}

char32_t effective_key(const TreadGridConfig& config, const std::string& plate_id,
                       const SensorPlate* plate) {
    if (auto saved = config.key_assignments.find(plate_id); saved != config.key_assignments.end()) {
        return first_scalar(saved->second).value_or(FALLBACK_KEY);
    }
    if (plate) return plate->keys[0];
    return FALLBACK_KEY;
}

std::unordered_map<char32_t, std::size_t> plates_per_key(const TreadGridConfig& config,
                                                         const SensorList& sensors) {
    std::unordered_map<char32_t, std::size_t> counts;
    for (const SensorPlate& plate : sensors)
        ++counts[effective_key(config, plate.plate_id(), &plate)];
    return counts;
}

void apply_key_assignment(SensorList& sensors, TreadGridConfig& config,
                          const std::string& receiver_id, const std::string& module_id,
                          char32_t key) {
    for (SensorPlate& plate : sensors) {
        if (plate.receiver_id == receiver_id && plate.module_id == module_id) plate.keys.fill(key);
    }
    config.key_assignments[receiver_id + "_" + module_id] = utf8_encode(key);
}

Rgb selection_text_color(bool dark) { return dark ? Rgb{192, 222, 255} : Rgb{0, 83, 125}; }

std::optional<Rgb> id_text_color(bool live_row, bool active) {
    if (!live_row) return Rgb{160, 160, 160};
    if (active) return Rgb{255, 255, 255};
    return std::nullopt;
}

Rgb activity_fill_color(bool live_row, bool dark) {
    if (!live_row) return {120, 120, 120};
    return dark ? Rgb{60, 29, 108} : Rgb{197, 211, 1};
}

std::optional<Rgb> key_text_color(bool live_row, bool active, std::size_t plates_with_the_key) {
    if (active) return Rgb{255, 255, 255};
    if (plates_with_the_key >= 2) return live_row ? Rgb{255, 100, 100} : Rgb{200, 80, 80};
    return std::nullopt;
}

std::optional<ScreenBox> watermark_box(float region_width, float region_height, float logo_width,
                                       float logo_height) {
    if (logo_width == 0 || logo_height == 0) return std::nullopt;
    const float x = (region_width - logo_width) * 0.5f;
    const float y =
        (region_height + region_height) / 3.0f + (region_height / 3.0f - logo_height) * 0.5f;
    return ScreenBox{x, y, x + logo_width, y + logo_height};
}

std::array<float, COLUMN_COUNT> column_widths(const std::array<float, COLUMN_COUNT - 1>& widest,
                                              float table_width, float spacing) {
    std::array<float, COLUMN_COUNT> widths{};
    float used = spacing * static_cast<float>(COLUMN_COUNT - 1);
    for (std::size_t column = 0; column + 1 < COLUMN_COUNT; ++column) {
        widths[column] = std::max(widest[column], COLUMN_MIN_WIDTHS[column]);
        used += widths[column];
    }
    widths.back() = std::max(table_width - used, COLUMN_MIN_WIDTHS.back());
    return widths;
}

float table_height(float header_height, float row_height, std::size_t rows,
                   float available_height) {
    const float body = row_height * static_cast<float>(rows);
    const float body_available = available_height - header_height;
    if (body <= body_available) return header_height + body;
    return header_height + std::max(body_available, MIN_SCROLLED_BODY_HEIGHT);
}
