/*
 * Holds the rules behind the sensor table: which rows exist and in what order, which key each row
 * shows and how many plates share it, how readings and thresholds map to percents, the colours,
 * the column widths and the table height. table_rows merges the sorted live plates with the saved
 * sensor ids in one walk and uses AscendingLookup to find saved keys as ids rise. Readings at or
 * below 127 count as 0 percent and each step above adds 1/128, so 255 is 100 percent. A threshold
 * change goes to both the live plate and the config.
 */
#include "ui/table_rules.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "text/utf8.hpp"

namespace {

constexpr char32_t FALLBACK_KEY = U'a';
constexpr std::uint8_t RESTING_READING = 127;
constexpr float MIN_SCROLLED_BODY_HEIGHT = 200;

float percent_scale_fraction(std::uint8_t value) {
    // Readings at or below 127 give 0. Example: 191 gives 64 * 1/128 = 0.5, which is 50 percent.
    const int above_rest = std::max(0, value - RESTING_READING);
    return static_cast<float>(above_rest) * 0.0078125f;
}

// Example: a reading of 200 gives 73 / 128 = 0.5703, rounded to 57.
int rounded_percent(float fraction) { return static_cast<int>(std::round(fraction * 100.0f)); }

char32_t key_of(const std::string* saved_text, const SensorPlate* plate) {
    // A saved key wins over the plate; saved text with no first scalar falls back to 'a', not to
    // the plate's key.
    if (saved_text) return first_scalar(*saved_text).value_or(FALLBACK_KEY);
    // Without saved text the plate's first key stands for the whole plate.
    if (plate) return plate->keys[0];
    return FALLBACK_KEY;
}

struct PlateEntry {
    std::string id;
    std::size_t index;
};

// Every plate under its plate id, in byte order of the ids (std::string's order) and, within one
// id, in list order. Walked beside the settings maps, which have the same order, it finds every
// plate's settings in one pass.
std::vector<PlateEntry> plates_by_id(const SensorList& sensors) {
    std::vector<PlateEntry> entries;
    entries.reserve(sensors.size());
    for (std::size_t i = 0; i < sensors.size(); ++i) entries.push_back({sensors[i].plate_id(), i});
    std::sort(entries.begin(), entries.end(), [](const PlateEntry& a, const PlateEntry& b) {
        return std::tie(a.id, a.index) < std::tie(b.id, b.index);
    });
    return entries;
}

// A settings map's entries for ids asked in ascending order.
class AscendingLookup {
  public:
    explicit AscendingLookup(const std::map<std::string, std::string>& map)
        : next_(map.begin()), end_(map.end()) {}

    const std::string* find(const std::string& id) {
        while (next_ != end_ && next_->first < id) ++next_;
        return next_ != end_ && next_->first == id ? &next_->second : nullptr;
    }

  private:
    std::map<std::string, std::string>::const_iterator next_;
    std::map<std::string, std::string>::const_iterator end_;
};

std::unordered_map<char32_t, std::size_t> count_keys(const TreadGridConfig& config,
                                                     const SensorList& sensors,
                                                     const std::vector<PlateEntry>& plates) {
    std::unordered_map<char32_t, std::size_t> counts;
    AscendingLookup saved_keys(config.key_assignments);
    for (const PlateEntry& plate : plates) {
        // Every plate in the list counts, live or offline, and two plates with one id count twice;
        // an id known only from the settings adds nothing.
        ++counts[key_of(saved_keys.find(plate.id), &sensors[plate.index])];
    }
    return counts;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> parse_sensor_id(std::string_view plate_id) {
    return split_plate_id(plate_id);
}

std::vector<TableRow> table_rows(const SensorList& sensors, const TreadGridConfig& config) {
    const std::vector<PlateEntry> plates = plates_by_id(sensors);
    const std::vector<std::string> saved_ids = config.get_all_sensor_ids();
    // Cells write thresholds only, so the counts hold for every key cell of the frame.
    const auto key_counts = count_keys(config, sensors, plates);
    AscendingLookup saved_keys(config.key_assignments);

    // Both lists ascend, so the rows' ids come out in order from one walk over the two: an id
    // with a live plate takes its first one, whether or not the settings have the id too.
    auto plate = plates.begin();
    // Offline plates are skipped in the merge, so an id whose plates are all offline appears only
    // through the settings, and not at all without them.
    const auto skip_offline = [&] {
        while (plate != plates.end() && !sensors[plate->index].is_live) ++plate;
    };
    skip_offline();
    auto saved = saved_ids.begin();
    std::vector<TableRow> rows;
    rows.reserve(saved_ids.size() + plates.size());
    while (plate != plates.end() || saved != saved_ids.end()) {
        TableRow row;
        // Ties go to the live plate: with plates a and c and saved ids b and c, the rows are a
        // (live), b (saved), c (live), and the saved c is stepped over.
        if (plate != plates.end() && (saved == saved_ids.end() || plate->id <= *saved)) {
            const SensorPlate& live = sensors[plate->index];
            row = {plate->id, plate->index, live.receiver_id, live.module_id, plate_active(live)};
            if (saved != saved_ids.end() && *saved == plate->id) ++saved;
            while (plate != plates.end() && plate->id == row.plate_id) ++plate;
            skip_offline();
        } else if (auto parts = parse_sensor_id(*saved)) {
            row = {*saved, std::nullopt, std::move(parts->first), std::move(parts->second), false};
            ++saved;
        } else {
            ++saved;
            continue;
        }
        // Row ids rise, so the forward-only lookup finds each row's saved key.
        row.key = key_of(saved_keys.find(row.plate_id),
                         row.live_index ? &sensors[*row.live_index] : nullptr);
        // A row's key may be in no count, as for an offline-only row whose key no listed plate
        // has; then plates_with_key keeps its initial value.
        if (const auto count = key_counts.find(row.key); count != key_counts.end()) {
            row.plates_with_key = count->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool plate_active(const SensorPlate& plate) {
    // Active only when the highest reading is above the first threshold; a reading equal to it is
    // not active.
    return *std::max_element(plate.values.begin(), plate.values.end()) > plate.thresholds[0];
}

int percent_of_raw(std::uint8_t raw) { return rounded_percent(percent_scale_fraction(raw)); }

std::uint8_t raw_of_percent(int percent) {
    // Example: 50 gives 0.5 * 128 + 127 = 191, 0 gives 127 and 100 gives 255. The cast truncates:
    // 33 gives 169.24, which becomes 169, and percent_of_raw(169) = round(42 / 128 * 100) = 33
    // again.
    const float raw = static_cast<float>(percent) / 100.0f * 128.0f + 127.0f;
    return static_cast<std::uint8_t>(std::clamp(raw, 0.0f, 255.0f));
}

float activity_fraction(const SensorPlate& plate) {
    // The highest of the plate's readings drives the bar, on the same scale as the thresholds.
    return percent_scale_fraction(*std::max_element(plate.values.begin(), plate.values.end()));
}

int activity_percent(const SensorPlate& plate) { return rounded_percent(activity_fraction(plate)); }

std::string activity_text(int percent) { return std::to_string(percent) + " %"; }

std::uint8_t shown_threshold(const std::map<std::string, std::uint8_t>& thresholds,
                             const std::string& plate_id, const SensorPlate* live_plate) {
    // A saved threshold wins over the live plate's; an id known to neither shows
    // OFFLINE_ROW_THRESHOLD.
    if (auto saved = thresholds.find(plate_id); saved != thresholds.end()) return saved->second;
    if (live_plate) return live_plate->thresholds[0];
    return OFFLINE_ROW_THRESHOLD;
}

void apply_threshold_percent(SensorList& sensors, std::optional<std::size_t> live_index,
                             TreadGridConfig& config, const std::string& plate_id, int percent) {
    // Clamped here as well, so callers other than the slider cannot write outside 0 to 100.
    const std::uint8_t raw = raw_of_percent(std::clamp(percent, 0, 100));
    // Every threshold slot of the live plate takes the same value; the config keeps one per plate
    // id, live or not.
    if (live_index) sensors.at(*live_index).thresholds.fill(raw);
    config.thresholds[plate_id] = raw;
}

char32_t effective_key(const TreadGridConfig& config, const std::string& plate_id,
                       const SensorPlate* plate) {
    const auto saved = config.key_assignments.find(plate_id);
    // A plain map lookup instead of AscendingLookup, so ids can be asked in any order.
    return key_of(saved != config.key_assignments.end() ? &saved->second : nullptr, plate);
}

std::unordered_map<char32_t, std::size_t> plates_per_key(const TreadGridConfig& config,
                                                         const SensorList& sensors) {
    // Sorts the plates afresh for each call.
    return count_keys(config, sensors, plates_by_id(sensors));
}

void apply_key_assignment(SensorList& sensors, TreadGridConfig& config,
                          const std::string& receiver_id, const std::string& module_id,
                          char32_t key) {
    for (SensorPlate& plate : sensors) {
        // Every plate matching both ids takes the key in all of its slots, live or offline.
        if (plate.receiver_id == receiver_id && plate.module_id == module_id) plate.keys.fill(key);
    }
    // Saved under receiver_id, an underscore and module_id.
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
    // Active wins: an active row's key stays white even when other plates share it.
    if (plates_with_the_key >= 2) return live_row ? Rgb{255, 100, 100} : Rgb{200, 80, 80};
    return std::nullopt;
}

std::optional<ScreenBox> watermark_box(float region_width, float region_height, float logo_width,
                                       float logo_height) {
    // A logo with no width or no height gives no box.
    if (logo_width == 0 || logo_height == 0) return std::nullopt;
    const float x = (region_width - logo_width) * 0.5f;
    // Centres the logo horizontally and in the region's bottom third. Example: region height 300,
    // logo height 60 gives 200 + (100 - 60) / 2 = 220.
    const float y =
        (region_height + region_height) / 3.0f + (region_height / 3.0f - logo_height) * 0.5f;
    return ScreenBox{x, y, x + logo_width, y + logo_height};
}

std::array<float, COLUMN_COUNT> column_widths(const std::array<float, COLUMN_COUNT - 1>& widest,
                                              float table_width, float spacing) {
    std::array<float, COLUMN_COUNT> widths{};
    float used = spacing * static_cast<float>(COLUMN_COUNT - 1);
    for (std::size_t column = 0; column + 1 < COLUMN_COUNT; ++column) {
        // Every column but the last takes its widest text or its minimum, whichever is larger.
        widths[column] = std::max(widest[column], COLUMN_MIN_WIDTHS[column]);
        used += widths[column];
    }
    // The last column takes what is left, at least its minimum, so the columns can overrun
    // table_width. Example: width 600, spacing 8 times 4 gaps = 32, first four columns 400: the
    // last gets 168.
    widths.back() = std::max(table_width - used, COLUMN_MIN_WIDTHS.back());
    return widths;
}

float table_height(float header_height, float row_height, std::size_t rows,
                   float available_height) {
    const float body = row_height * static_cast<float>(rows);
    const float body_available = available_height - header_height;
    // Example: 10 rows of 24 under a 28 header in 300 points need 240 of the 272 left, so the
    // table is 268 high.
    if (body <= body_available) return header_height + body;
    // Example: in 150 points only 122 are left for the body, so the table is 28 + 200 = 228 high,
    // more than the space given.
    return header_height + std::max(body_available, MIN_SCROLLED_BODY_HEIGHT);
}
