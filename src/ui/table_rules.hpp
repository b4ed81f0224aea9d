#pragma once
// What the sensor table shows, apart from how it is drawn: which rows, which percent, which key
// in which colour, where the watermark lies, and how the table's edits reach plates and settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "module/config.hpp"
#include "module/treadgrid/sensor_plate.hpp"

// The threshold an offline row shows while none is saved for it.
inline constexpr std::uint8_t OFFLINE_ROW_THRESHOLD = 165;

struct TableRow {
    std::string plate_id;
    std::optional<std::size_t> live_index;  // none for an offline row
    std::string receiver_id;
    std::string module_id;
    bool active = false;
    // The key cell's: the effective key of the id with the live plate at hand, and how many
    // plates of the list have it.
    char32_t key = U'a';
    std::size_t plates_with_key = 0;
};

// The receiver id and module id of an offline row: split_plate_id's split at the first "_".
std::optional<std::pair<std::string, std::string>> parse_sensor_id(std::string_view plate_id);

// One row per id of a live plate or of the settings, in byte order; the first live plate with
// the id makes it a live row, else an id with a "_" an offline row, else it has no row. The
// plates, sorted once by id, are walked beside the settings: no search of the list per row.
std::vector<TableRow> table_rows(const SensorList& sensors, const TreadGridConfig& config);

// A live plate is active while its largest reading is above its first threshold.
bool plate_active(const SensorPlate& plate);

// 127 and below show as 0 %, 255 as 100 %; halves round away from zero.
int percent_of_raw(std::uint8_t raw);
// The raw threshold a slider percentage stands for, truncated (0..100 gives 127..255).
std::uint8_t raw_of_percent(int percent);

// How strongly a plate is stepped on: its largest reading on the percent scale, 0 to 1.
float activity_fraction(const SensorPlate& plate);
// The same on the whole percent scale, 0 to 100.
int activity_percent(const SensorPlate& plate);
// The text in the activity bar, "N %".
std::string activity_text(int percent);

// The raw threshold a row shows: saved, else the live plate's own, else the offline default.
std::uint8_t shown_threshold(const std::map<std::string, std::uint8_t>& thresholds,
                             const std::string& plate_id, const SensorPlate* live_plate);

// A slider change: all eight thresholds of the live plate, if any, and the saved threshold.
void apply_threshold_percent(SensorList& sensors, std::optional<std::size_t> live_index,
                             TreadGridConfig& config, const std::string& plate_id, int percent);

// The saved key of the id ("a" for an empty text), else the plate's own, else "a".
char32_t effective_key(const TreadGridConfig& config, const std::string& plate_id,
                       const SensorPlate* plate);
// How many plates of the list, live or offline, have each key as their effective key, every
// plate looked up under its own id with itself at hand. Keys no plate has are missing.
std::unordered_map<char32_t, std::size_t> plates_per_key(const TreadGridConfig& config,
                                                         const SensorList& sensors);

// A captured key becomes the key of every plate with these ids, and the id's saved key.
void apply_key_assignment(SensorList& sensors, TreadGridConfig& config,
                          const std::string& receiver_id, const std::string& module_id,
                          char32_t key);

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb SELECTION_FILL{112, 112, 112};

// Text of a selected row that has no colour of its own.
Rgb selection_text_color(bool dark);
// The identity text's own colour: white while active, grey offline; none takes the text colour.
std::optional<Rgb> id_text_color(bool live_row, bool active);
Rgb activity_fill_color(bool live_row, bool dark);
// Red while two or more plates share the key, white while active; none takes the text colour.
std::optional<Rgb> key_text_color(bool live_row, bool active, std::size_t plates_with_the_key);

struct ScreenBox {
    float min_x = 0;
    float min_y = 0;
    float max_x = 0;
    float max_y = 0;
};

// The logo of w x h centred across the width W and in the lower third of the height H, counted
// from the window's corner; none for a logo without area.
std::optional<ScreenBox> watermark_box(float region_width, float region_height, float logo_width,
                                       float logo_height);

inline constexpr std::size_t COLUMN_COUNT = 5;
inline constexpr std::array<float, COLUMN_COUNT> COLUMN_MIN_WIDTHS{88, 110, 195, 60, 120};

// The four automatic columns as wide as their widest cell and the last one taking the rest,
// none below its minimum; `spacing` is what the table puts between the contents of two columns.
std::array<float, COLUMN_COUNT> column_widths(const std::array<float, COLUMN_COUNT - 1>& widest,
                                              float table_width, float spacing);

// As high as the rows while they fit below the header, else the height left, but at least 200
// for the body.
float table_height(float header_height, float row_height, std::size_t rows, float available_height);
