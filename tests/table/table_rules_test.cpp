/*
 * Pins the pure table rules one function at a time with mostly parameterised cases. Covered are
 * the raw-to-percent scale and back, and thresholds written to plates and settings. Also covered
 * are the merged and sorted row list, id parsing, key lookup and counting, and colours. Watermark,
 * column and height geometry close the file. Every test builds its own plates with make_plate and
 * its own TreadGridConfig, so no state is shared between tests. Each Case struct comes with a
 * PrintTo so failures name the case.
 */
#include "ui/table_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <unordered_map>

#include "support/test_plates.hpp"

namespace {

// Builds settings that mention the given ids only as keys of the two maps; the stored values are
// filler that the row tests do not read.
TreadGridConfig config_with_ids(std::initializer_list<std::string> threshold_ids,
                                std::initializer_list<std::string> key_ids = {}) {
    TreadGridConfig config;
    for (const std::string& id : threshold_ids) config.thresholds[id] = 150;
    for (const std::string& id : key_ids) config.key_assignments[id] = "k";
    return config;
}

struct PercentCase {
    std::uint8_t raw;
    int percent;
};

void PrintTo(const PercentCase& scale, std::ostream* out) {
    *out << "raw " << int(scale.raw) << " is " << scale.percent << " %";
}

class PercentScale : public testing::TestWithParam<PercentCase> {};

// The cases fit (raw - 127) * 100 / 128 rounded to nearest: 143 gives 12.5 and shows 13, 180 gives
// 41.4 and shows 41, and anything up to 127 shows 0.
TEST_P(PercentScale, ThresholdAndLargestReadingShowTheSamePercent) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(percent_of_raw(c.raw), c.percent);

    SensorPlate stepped_on = make_plate("0001", "0002", true);
    // If the activity only read values[0], this plate would show 0 % for every case.
    stepped_on.values[5] = c.raw;  // not the first field: the largest reading counts
    EXPECT_EQ(activity_percent(stepped_on), c.percent);
    EXPECT_EQ(activity_text(activity_percent(stepped_on)), std::to_string(c.percent) + " %");
    // The bar fraction is not rounded: raw 143 gives 16 / 128 = 0.125 while the text shows 13 %.
    EXPECT_FLOAT_EQ(activity_fraction(stepped_on), std::max(0, c.raw - 127) / 128.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentScale,
                         testing::Values(PercentCase{0, 0}, PercentCase{100, 0},
                                         PercentCase{127, 0}, PercentCase{128, 1},
                                         PercentCase{143, 13}, PercentCase{165, 30},
                                         PercentCase{180, 41}, PercentCase{191, 50},
                                         PercentCase{254, 99}, PercentCase{255, 100}));

struct SliderCase {
    int percent;
    std::uint8_t stored;
    int shown_next;
};

void PrintTo(const SliderCase& slider, std::ostream* out) {
    *out << slider.percent << " % stores " << int(slider.stored);
}

class SliderToRaw : public testing::TestWithParam<SliderCase> {};

// The stored raw value is 127 + percent * 128 / 100 truncated, so 42 % gives 180.76 and stores
// 180, which reads back as 41 %; 31 % likewise stores 166 and reads back as 30 %.
TEST_P(SliderToRaw, StoresTheTruncatedRawValue) {
    const SliderCase& c = GetParam();
    EXPECT_EQ(raw_of_percent(c.percent), c.stored);
    EXPECT_EQ(percent_of_raw(raw_of_percent(c.percent)), c.shown_next);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderToRaw,
                         testing::Values(SliderCase{42, 180, 41}, SliderCase{31, 166, 30},
                                         SliderCase{0, 127, 0}, SliderCase{25, 159, 25},
                                         SliderCase{50, 191, 50}, SliderCase{75, 223, 75},
                                         SliderCase{100, 255, 100}));

// 42 % stores 180 in every one of the plate's thresholds and under the row's id in the settings.
TEST(ThresholdChange, LiveRowWritesAllEightThresholdsAndTheSettings) {
    SensorList sensors{make_plate("0001", "0002", true)};
    TreadGridConfig config;
    apply_threshold_percent(sensors, 0, config, "0001_0002", 42);
    for (std::uint8_t threshold : sensors[0].thresholds) EXPECT_EQ(threshold, 180);
    EXPECT_EQ(config.thresholds.at("0001_0002"), 180);
}

// With no live index only the settings change: 100 % saves 255 while the plate keeps 150 in every
// threshold.
TEST(ThresholdChange, OfflineRowWritesOnlyTheSettings) {
    SensorList sensors{make_plate("0001", "0002", false, U'a', 150)};
    TreadGridConfig config;
    apply_threshold_percent(sensors, std::nullopt, config, "0001_0002", 100);
    EXPECT_EQ(config.thresholds.at("0001_0002"), 255);
    for (std::uint8_t threshold : sensors[0].thresholds) EXPECT_EQ(threshold, 150);
}

// The saved value wins over the live plate, the live plate over the default; with neither, 165 is
// shown, which is 30 %.
TEST(ThresholdShown, SavedThenLivePlateThenOfflineDefault) {
    const SensorPlate live = make_plate("0001", "0002", true, U'a', 200);
    std::map<std::string, std::uint8_t> thresholds{{"0001_0002", 140}};
    EXPECT_EQ(shown_threshold(thresholds, "0001_0002", &live), 140);
    EXPECT_EQ(shown_threshold({}, "0001_0002", &live), 200);
    EXPECT_EQ(shown_threshold({}, "0001_0002", nullptr), 165);
    EXPECT_EQ(percent_of_raw(shown_threshold({}, "0001_0002", nullptr)), 30);
}

struct ExpectedRow {
    std::string plate_id;
    std::optional<std::size_t> live_index;
    std::string receiver_id;
    std::string module_id;
    bool active = false;
};

struct RowsCase {
    const char* name;
    SensorList sensors;
    TreadGridConfig config;
    std::vector<ExpectedRow> rows;
};

void PrintTo(const RowsCase& rows, std::ostream* out) { *out << rows.name; }

class RowList : public testing::TestWithParam<RowsCase> {};

TEST_P(RowList, OrderAndKinds) {
    const RowsCase& c = GetParam();
    // Rows merge live plates with ids from both settings maps, one row per distinct id.
    const std::vector<TableRow> rows = table_rows(c.sensors, c.config);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(c.rows[i].plate_id);
        EXPECT_EQ(rows[i].plate_id, c.rows[i].plate_id);
        EXPECT_EQ(rows[i].live_index, c.rows[i].live_index);
        EXPECT_EQ(rows[i].receiver_id, c.rows[i].receiver_id);
        EXPECT_EQ(rows[i].module_id, c.rows[i].module_id);
        EXPECT_EQ(rows[i].active, c.rows[i].active);
    }
}

// Puts the reading at values[3] so activity has to look past the first field.
SensorPlate stepped_plate(const std::string& receiver, const std::string& module,
                          std::uint8_t reading) {
    SensorPlate result = make_plate(receiver, module, true);
    result.values[3] = reading;
    return result;
}

// Rows are sorted by plain byte order, so 0001_0010 follows 0001_000A, 10_2 comes before 1_2
// because 0 sorts below the underscore, and the escaped id comes after z_1. Ids are
// case-sensitive, so 00AB and 00ab give two rows. An id without an underscore is dropped, while an
// empty side is kept. An offline plate yields no row and no live index, and live_index points at
// the first online plate with that id. Activity comes from that plate alone: with make_plate's
// threshold, 180 is inactive and 181 active.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowList,
    testing::Values(
        RowsCase{"Empty", {}, {}, {}},
        RowsCase{"ByteOrderOfLiveAndSavedIds",
                 {make_plate("0001", "0010", true), make_plate("0001", "000A", true)},
                 config_with_ids({"0001_0002", "1_2", "10_2", "\xC3\xA9_1", "z_1"}),
                 {{"0001_0002", std::nullopt, "0001", "0002"},
                  {"0001_000A", 1, "0001", "000A"},
                  {"0001_0010", 0, "0001", "0010"},
                  {"10_2", std::nullopt, "10", "2"},
                  {"1_2", std::nullopt, "1", "2"},
                  {"z_1", std::nullopt, "z", "1"},
                  {"\xC3\xA9_1", std::nullopt, "\xC3\xA9", "1"}}},
        RowsCase{"LowerCaseSettingsIdBesideUpperCaseLivePlate",
                 {make_plate("00AB", "0001", true)},
                 config_with_ids({"00AB_0001"}, {"00ab_0001"}),
                 {{"00AB_0001", 0, "00AB", "0001"}, {"00ab_0001", std::nullopt, "00ab", "0001"}}},
        RowsCase{"IdWithoutUnderscoreHasNoRow",
                 {},
                 config_with_ids({"abc", "_0001", "0001_", "1_2_3"}),
                 {{"0001_", std::nullopt, "0001", ""},
                  {"1_2_3", std::nullopt, "1", "2_3"},
                  {"_0001", std::nullopt, "", "0001"}}},
        RowsCase{"TwoLivePlatesWithOneIdGiveOneRowFromTheFirst",
                 {make_plate("0001", "0002", false), stepped_plate("0001", "0002", 180),
                  stepped_plate("0001", "0002", 255)},
                 config_with_ids({"0001_0002"}),
                 {{"0001_0002", 1, "0001", "0002", false}}},
        RowsCase{"LiveAndSavedIdsInterleaved",
                 {make_plate("0001", "000B", true), make_plate("0001", "000A", false),
                  make_plate("0001", "000D", true), make_plate("0001", "000B", true),
                  make_plate("0001", "000F", true)},
                 config_with_ids({"0001_000A", "0001_000B", "0001_000C", "0001_000E"}),
                 {{"0001_000A", std::nullopt, "0001", "000A"},
                  {"0001_000B", 0, "0001", "000B"},
                  {"0001_000C", std::nullopt, "0001", "000C"},
                  {"0001_000D", 2, "0001", "000D"},
                  {"0001_000E", std::nullopt, "0001", "000E"},
                  {"0001_000F", 4, "0001", "000F"}}},
        RowsCase{"OfflinePlateAloneIsNoRow", {make_plate("0001", "0002", false)}, {}, {}},
        RowsCase{
            "ReadingAboveTheFirstThresholdIsActive",
            {stepped_plate("0001", "0001", 180), stepped_plate("0001", "0002", 181)},
            {},
            {{"0001_0001", 0, "0001", "0001", false}, {"0001_0002", 1, "0001", "0002", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first underscore splits, so the module part may itself hold underscores.
TEST(ParseSensorId, SplitsAtTheFirstUnderscore) {
    EXPECT_EQ(parse_sensor_id("00A1_0003"), (std::pair<std::string, std::string>{"00A1", "0003"}));
    EXPECT_EQ(parse_sensor_id("1_2_3"), (std::pair<std::string, std::string>{"1", "2_3"}));
    EXPECT_EQ(parse_sensor_id("abc"), std::nullopt);
    EXPECT_EQ(parse_sensor_id(""), std::nullopt);
}

struct KeyCase {
    const char* name;
    std::optional<std::string> saved;
    bool plate_at_hand;
    char32_t expected;
};

void PrintTo(const KeyCase& key, std::ostream* out) { *out << key.name; }

class EffectiveKey : public testing::TestWithParam<KeyCase> {};

// The saved text wins when it is non-empty and supplies its first code point, even multi-byte;
// empty saved text falls back to 'a' and ignores the plate, and only a missing entry uses the
// plate's own key.
TEST_P(EffectiveKey, SavedTextThenPlateThenA) {
    const KeyCase& c = GetParam();
    TreadGridConfig config;
    if (c.saved) config.key_assignments["0001_0002"] = *c.saved;
    const SensorPlate live = make_plate("0001", "0002", true, U'q');
    EXPECT_EQ(effective_key(config, "0001_0002", c.plate_at_hand ? &live : nullptr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectiveKey,
                         testing::Values(KeyCase{"SavedText", "s", true, U's'},
                                         KeyCase{"OnlyFirstCharacter", "xyz", true, U'x'},
                                         KeyCase{"MultiByte", "\u00A7x", false, U'\u00A7'},
                                         KeyCase{"EmptySavedText", "", true, U'a'},
                                         KeyCase{"PlateAtHand", std::nullopt, true, U'q'},
                                         KeyCase{"Nothing", std::nullopt, false, U'a'}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCountCase {
    const char* name;
    SensorList sensors;
    std::map<std::string, std::string> saved_keys;
    std::unordered_map<char32_t, std::size_t> counts;
};

void PrintTo(const KeyCountCase& count, std::ostream* out) { *out << count.name; }

class PlatesPerKey : public testing::TestWithParam<KeyCountCase> {};

// Every plate is counted, offline ones included, under the key it would have under its own id;
// saved ids without a plate add nothing.
TEST_P(PlatesPerKey, EveryPlateCountsUnderItsOwnIdWithItselfAtHand) {
    const KeyCountCase& c = GetParam();
    TreadGridConfig config;
    config.key_assignments = c.saved_keys;
    EXPECT_EQ(plates_per_key(config, c.sensors), c.counts);
}

// In the second case plate 0002 counts as s through its saved text and plate 0004 as a through
// empty text, giving s 2, d 1, a 1. In the last case the saved text covers both 0002 plates,
// giving the first code point 2.
INSTANTIATE_TEST_SUITE_P(Cases, PlatesPerKey,
                         testing::Values(KeyCountCase{"Empty", {}, {{"0001_0001", "s"}}, {}},
                                         KeyCountCase{"SavedTextBeforeThePlatesOwnAndEmptyTextAsA",
                                                      {make_plate("0001", "0001", true, U's'),
                                                       make_plate("0001", "0002", true, U'x'),
                                                       make_plate("0001", "0003", false, U'd'),
                                                       make_plate("0001", "0004", true, U'a')},
                                                      {{"0001_0002", "s"}, {"0001_0004", ""}},
                                                      {{U's', 2}, {U'd', 1}, {U'a', 1}}},
                                         KeyCountCase{"SavedIdWithoutAPlateIsNotCounted",
                                                      {make_plate("0001", "0003", false, U'd')},
                                                      {{"0009_0009", "d"}},
                                                      {{U'd', 1}}},
                                         KeyCountCase{"PlatesOfOneIdEachWithTheirOwnKey",
                                                      {make_plate("0001", "0002", false, U'a'),
                                                       make_plate("0001", "0002", true, U'q'),
                                                       make_plate("0001", "0002", true, U'w')},
                                                      {},
                                                      {{U'a', 1}, {U'q', 1}, {U'w', 1}}},
                                         KeyCountCase{"PlatesOfOneIdUnderOneSavedKey",
                                                      {make_plate("0001", "0002", false, U'a'),
                                                       make_plate("0001", "0002", true, U'q'),
                                                       make_plate("0001", "0003", true, U'w')},
                                                      {{"0001_0002", "\u00A7z"}},
                                                      {{U'\u00A7', 2}, {U'w', 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RowKey {
    std::string plate_id;
    char32_t key;
    std::size_t plates_with_key;
};

struct RowKeysCase {
    const char* name;
    SensorList sensors;
    std::map<std::string, std::string> saved_keys;
    std::vector<RowKey> rows;
};

void PrintTo(const RowKeysCase& rows, std::ostream* out) { *out << rows.name; }

class RowKeys : public testing::TestWithParam<RowKeysCase> {};

// plates_with_key counts plates, not rows: a row without any plate can show a key that no plate
// has, and it then reads 0.
TEST_P(RowKeys, ShownKeyAndHowManyPlatesShareIt) {
    const RowKeysCase& c = GetParam();
    TreadGridConfig config;
    config.key_assignments = c.saved_keys;
    const std::vector<TableRow> rows = table_rows(c.sensors, config);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(c.rows[i].plate_id);
        EXPECT_EQ(rows[i].plate_id, c.rows[i].plate_id);
        EXPECT_EQ(rows[i].key, c.rows[i].key);
        EXPECT_EQ(rows[i].plates_with_key, c.rows[i].plates_with_key);
    }
}

// A live row shows its first online plate's key, so 0001_0002 shows q rather than the offline x or
// the later w. Its count of 2 also includes plate 0001_0003, which has the same key.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowKeys,
    testing::Values(
        RowKeysCase{"TwoLivePlatesWithOneKey",
                    {make_plate("0001", "0001", true, U's'), make_plate("0001", "0002", true, U's'),
                     make_plate("0001", "0003", true, U'd')},
                    {},
                    {{"0001_0001", U's', 2}, {"0001_0002", U's', 2}, {"0001_0003", U'd', 1}}},
        RowKeysCase{
            "OfflineRowWithItsPlateBesideALiveRow",
            {make_plate("0001", "0001", true, U'f'), make_plate("0001", "0002", false, U'f')},
            {{"0001_0002", "f"}},
            {{"0001_0001", U'f', 2}, {"0001_0002", U'f', 2}}},
        RowKeysCase{
            "OfflineRowWithoutAPlateCountsOnlyThePlates",
            {make_plate("0001", "0001", true, U'a'), make_plate("0001", "0002", true, U'a')},
            {{"0002_0001", ""}, {"0002_0002", "z"}},
            {{"0001_0001", U'a', 2},
             {"0001_0002", U'a', 2},
             {"0002_0001", U'a', 2},
             {"0002_0002", U'z', 0}}},
        RowKeysCase{
            "LiveRowShowsItsFirstLivePlatesKey",
            {make_plate("0001", "0002", false, U'x'), make_plate("0001", "0002", true, U'q'),
             make_plate("0001", "0002", true, U'w'), make_plate("0001", "0003", true, U'q')},
            {},
            {{"0001_0002", U'q', 2}, {"0001_0003", U'q', 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyColorCase {
    const char* name;
    bool live_row;
    bool active;
    std::size_t plates_with_the_key;
    std::optional<Rgb> expected;
};

void PrintTo(const KeyColorCase& color, std::ostream* out) { *out << color.name; }

class KeyColor : public testing::TestWithParam<KeyColorCase> {};

// Any active row is white; an inactive row is red only when two or more plates share its key,
// brighter for a live row; a count of 0 or 1 gives no colour.
TEST_P(KeyColor, RedForSharedKeysWhiteWhileActive) {
    const KeyColorCase& c = GetParam();
    EXPECT_EQ(key_text_color(c.live_row, c.active, c.plates_with_the_key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyColor,
    testing::Values(KeyColorCase{"LiveUnique", true, false, 1, std::nullopt},
                    KeyColorCase{"OfflineWithoutPlate", false, false, 0, std::nullopt},
                    KeyColorCase{"LiveShared", true, false, 2, Rgb{255, 100, 100}},
                    KeyColorCase{"OfflineShared", false, false, 3, Rgb{200, 80, 80}},
                    KeyColorCase{"ActiveShared", true, true, 2, Rgb{255, 255, 255}},
                    KeyColorCase{"ActiveUnique", true, true, 1, Rgb{255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins exact RGB values; activity_fill_color gives the same grey for both second arguments when
// the first is false.
TEST(CellColors, PerLookAndRowKind) {
    EXPECT_EQ(selection_text_color(true), (Rgb{192, 222, 255}));
    EXPECT_EQ(selection_text_color(false), (Rgb{0, 83, 125}));
    EXPECT_EQ(activity_fill_color(true, true), (Rgb{60, 29, 108}));
    EXPECT_EQ(activity_fill_color(true, false), (Rgb{197, 211, 1}));
    EXPECT_EQ(activity_fill_color(false, true), (Rgb{120, 120, 120}));
    EXPECT_EQ(activity_fill_color(false, false), (Rgb{120, 120, 120}));
    EXPECT_EQ(id_text_color(true, true), (Rgb{255, 255, 255}));
    EXPECT_EQ(id_text_color(true, false), std::nullopt);
    EXPECT_EQ(id_text_color(false, false), (Rgb{160, 160, 160}));
}

// Plate 3's module 00020 only starts with 0002 and stays untouched, showing that ids must match
// exactly; the offline plate 0 is updated like the live plate 2.
TEST(KeyAssignmentResult, ReachesEveryMatchingPlateAndTheSettings) {
    SensorList sensors{
        make_plate("0001", "0002", false, U'a'), make_plate("0001", "0003", true, U'b'),
        make_plate("0001", "0002", true, U'c'), make_plate("0001", "00020", true, U'd')};
    TreadGridConfig config;
    config.key_assignments["0001_0002"] = "c";
    apply_key_assignment(sensors, config, "0001", "0002", U'z');
    for (char32_t key : sensors[0].keys) EXPECT_EQ(key, U'z');
    for (char32_t key : sensors[2].keys) EXPECT_EQ(key, U'z');
    EXPECT_EQ(sensors[1].keys[0], U'b');
    EXPECT_EQ(sensors[3].keys[0], U'd');
    // A key already saved under the id is overwritten.
    EXPECT_EQ(config.key_assignments.at("0001_0002"), "z");
}

TEST(KeyAssignmentResult, IdsWithoutPlateStillEnterTheSettings) {
    SensorList sensors{make_plate("0001", "0002", true, U'a')};
    TreadGridConfig config;
    apply_key_assignment(sensors, config, "00FF", "0001", U'7');
    EXPECT_EQ(config.key_assignments.at("00FF_0001"), "7");
    EXPECT_EQ(sensors[0].keys[0], U'a');
}

// The box keeps the logo's size and is centred at half the width and five sixths of the height,
// also for odd and tall regions.
TEST(Watermark, CentredAcrossTheWidthAndInTheLowerThird) {
    for (auto [width, height] :
         {std::pair{800.0f, 600.0f}, std::pair{784.0f, 584.0f}, std::pair{333.0f, 1000.0f}}) {
        const auto box = watermark_box(width, height, 150, 86);
        ASSERT_TRUE(box);
        EXPECT_FLOAT_EQ((box->min_x + box->max_x) / 2, width / 2);
        EXPECT_NEAR((box->min_y + box->max_y) / 2, 5 * height / 6, 1e-3);
        EXPECT_FLOAT_EQ(box->max_x - box->min_x, 150);
        EXPECT_FLOAT_EQ(box->max_y - box->min_y, 86);
    }
}

TEST(Watermark, NarrowRegionStartsLeftOfTheWindowAndEmptyLogoIsLeftOut) {
    // No clamping: a 150-wide logo in a 100-wide region starts 25 left of it. A zero logo size on
    // either axis gives no box.
    EXPECT_FLOAT_EQ(watermark_box(100, 600, 150, 86)->min_x, -25);
    EXPECT_FALSE(watermark_box(800, 600, 0, 86));
    EXPECT_FALSE(watermark_box(800, 600, 150, 0));
}

TEST(ColumnWidths, AutomaticColumnsKeepTheirMinimumsAndTheLastTakesTheRest) {
    // Widths below a column's minimum are raised to it, so 40 becomes 88 while 130 stays; the last
    // column takes what remains after 32, which is four gaps of 8.
    const auto widths = column_widths({40, 130, 100, 10}, 800, 8);
    EXPECT_EQ(widths, (std::array<float, 5>{88, 130, 195, 60, 800 - 88 - 130 - 195 - 60 - 32}));
}

TEST(ColumnWidths, NarrowTableStillKeepsEveryMinimum) {
    // With all-zero contents and only 300 to share, the result is the minimum for every column,
    // the last included, even if the sum exceeds the width.
    EXPECT_EQ(column_widths({0, 0, 0, 0}, 300, 8), COLUMN_MIN_WIDTHS);
}

// The height is the header plus rows times row height while that fits the space given. Otherwise
// the space given is used, but never less than the header plus 200: 30 rows in 100 give 228. Five
// rows need exactly 148 and fit.
TEST(TableHeight, AsHighAsTheRowsWhileTheyFitElseAtLeast200ForTheBody) {
    EXPECT_FLOAT_EQ(table_height(28, 24, 0, 500), 28);
    EXPECT_FLOAT_EQ(table_height(28, 24, 3, 500), 28 + 72);
    EXPECT_FLOAT_EQ(table_height(28, 24, 30, 500), 500);
    EXPECT_FLOAT_EQ(table_height(28, 24, 30, 100), 228);
    EXPECT_FLOAT_EQ(table_height(28, 24, 5, 148), 148);
}

}  // namespace
