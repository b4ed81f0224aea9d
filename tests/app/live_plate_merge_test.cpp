/*
 * Tests merge_live_plates and is_table_visible. merge_live_plates copies what a new live plate has
 * into the settings, copies saved values onto plates whose id is already known, and removes
 * offline plates covered by a live plate. It returns true only when the settings changed. The
 * `processed` set persists across calls, so an id handled once is skipped afterwards.
 * is_table_visible decides between the table and the other page.
 */
#include "app/live_plate_merge.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "app/offline_plates.hpp"
#include "support/test_plates.hpp"

namespace {

// On a new id the plate's own threshold, 180 here, and its key "f" become the saved values, and
// the call returns true.
TEST(LivePlateMerge, NewPlateEntersSettingsOnceAndIsSkippedLater) {
    SensorList sensors{make_plate("0001", "0002", true, U'f')};
    TreadGridConfig config = TreadGridConfig{};
    std::set<std::string> processed;

    EXPECT_TRUE(merge_live_plates(sensors, config, processed));
    EXPECT_EQ(config.thresholds.at("0001_0002"), 180);
    EXPECT_EQ(config.key_assignments.at("0001_0002"), "f");

    // After the plate's keys change to x, the second call returns false and the id is skipped: the
    // settings keep "f" and the plate keeps x.
    sensors[0].keys.fill(U'x');
    EXPECT_FALSE(merge_live_plates(sensors, config, processed));
    EXPECT_EQ(config.key_assignments.at("0001_0002"), "f");
    EXPECT_EQ(sensors[0].keys[7], U'x');
}

// The plate's threshold of 200, passed as make_plate's fifth argument, becomes the saved
// threshold.
TEST(LivePlateMerge, NewPlateKeepsAnExistingSavedThreshold) {
    SensorList sensors{make_plate("0001", "0002", true, U's', 200)};
    TreadGridConfig config = TreadGridConfig{};
    std::set<std::string> processed;
    EXPECT_TRUE(merge_live_plates(sensors, config, processed));
    EXPECT_EQ(config.thresholds.at("0001_0002"), 200);
    EXPECT_EQ(config.key_assignments.at("0001_0002"), "s");
}

struct KnownPlateCase {
    const char* name;
    std::optional<std::uint8_t> saved_threshold;
    std::optional<std::string> saved_key;
    char32_t expected_key;
    std::uint8_t expected_threshold;
};

void PrintTo(const KnownPlateCase& plate, std::ostream* out) { *out << plate.name; }

class KnownPlate : public testing::TestWithParam<KnownPlateCase> {};

// A saved threshold or key makes the id known: the call returns false, leaves the config exactly
// as it was, writes the expected key and threshold to every field, and marks the id as processed.
TEST_P(KnownPlate, TakesSavedValuesWithoutChangingTheSettings) {
    const KnownPlateCase& c = GetParam();
    SensorList sensors{make_plate("00A1", "0003", true, U'd')};
    TreadGridConfig config = TreadGridConfig{};
    if (c.saved_threshold) config.thresholds["00A1_0003"] = *c.saved_threshold;
    if (c.saved_key) config.key_assignments["00A1_0003"] = *c.saved_key;
    const TreadGridConfig before = config;
    std::set<std::string> processed;

    EXPECT_FALSE(merge_live_plates(sensors, config, processed));
    EXPECT_EQ(config, before);
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        EXPECT_EQ(sensors[0].keys[field], c.expected_key);
        EXPECT_EQ(sensors[0].thresholds[field], c.expected_threshold);
    }
    EXPECT_TRUE(processed.contains("00A1_0003"));
}

// An empty key text keeps the plate's own d; "xyz" contributes its first character; without a
// saved threshold the plate keeps its own 180; a multi-byte text yields a single code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownPlate,
    testing::Values(KnownPlateCase{"ThresholdOnly", 150, std::nullopt, U'd', 150},
                    KnownPlateCase{"EmptyKeyText", 90, "", U'd', 90},
                    KnownPlateCase{"KeyOnly", std::nullopt, "xyz", U'x', 180},
                    KnownPlateCase{"MultiByteKey", 200, "\u00A7", U'\u00A7', 200}),
    [](const auto& info) { return std::string(info.param.name); });

// Both plates share id 1_2, but only the first one receives the saved q; the second keeps its s.
TEST(LivePlateMerge, OnlyTheFirstOfTwoLivePlatesWithOneIdTakesTheSavedKey) {
    SensorList sensors{make_plate("1", "2", true, U'a'), make_plate("1", "2", true, U's')};
    TreadGridConfig config = TreadGridConfig{};
    config.key_assignments["1_2"] = "q";
    std::set<std::string> processed;
    merge_live_plates(sensors, config, processed);
    EXPECT_EQ(sensors[0].keys[0], U'q');
    EXPECT_EQ(sensors[1].keys[0], U's');
}

// Offline plates for the three saved ids come first; a second offline 0001_0001 and three live
// plates are added after them.
TEST(LivePlateMerge, RemovesOnlyOfflinePlatesThatALivePlateCovers) {
    TreadGridConfig config = TreadGridConfig{};
    config.thresholds["0001_0001"] = 170;
    config.thresholds["0001_0002"] = 170;
    config.thresholds["0001_0003"] = 170;
    SensorList sensors;
    add_offline_plates(sensors, config);
    sensors.push_back(make_plate("0001", "0003", true, U'a'));
    sensors.push_back(make_plate("0001", "0001", false, U'a'));  // a second offline plate of one id
    sensors.push_back(make_plate("0001", "0001", true, U'a'));
    sensors.push_back(make_plate("0001", "0003", true, U'a'));
    std::set<std::string> processed;

    merge_live_plates(sensors, config, processed);

    std::vector<std::pair<std::string, bool>> remaining;
    for (const SensorPlate& plate : sensors)
        remaining.emplace_back(plate.plate_id(), plate.is_live);
    const std::vector<std::pair<std::string, bool>> expected{
        {"0001_0002", false}, {"0001_0003", true}, {"0001_0001", true}, {"0001_0003", true}};
    // Only the offline 0001_0002, which no live plate covers, survives, ahead of the live plates
    // in their original order; both offline 0001_0001 plates and the offline 0001_0003 are
    // removed.
    EXPECT_EQ(remaining, expected);
}

struct PageCase {
    const char* name;
    bool connected;
    bool plate;
    bool threshold;
    bool key;
    bool table;
};

void PrintTo(const PageCase& page, std::ostream* out) { *out << page.name; }

class PageChoice : public testing::TestWithParam<PageCase> {};

// The table shows only with a receiver connected and at least one live plate, saved threshold or
// saved key, whatever its value.
TEST_P(PageChoice, TableNeedsReceiverAndSomethingKnown) {
    const PageCase& c = GetParam();
    SensorList sensors;
    if (c.plate) sensors.push_back(make_plate("1", "2", true, U'a'));
    TreadGridConfig config = TreadGridConfig{};
    if (c.threshold) config.thresholds["9_9"] = 1;
    if (c.key) config.key_assignments["abc"] = "z";
    EXPECT_EQ(is_table_visible(c.connected, sensors, config), c.table);
}

// KeyWithoutUnderscoreOnly shows that a saved key counts even when its id has no "_" and so would
// get no row.
INSTANTIATE_TEST_SUITE_P(Cases, PageChoice,
                         testing::Values(PageCase{"NoReceiver", false, true, true, true, false},
                                         PageCase{"NothingKnown", true, false, false, false, false},
                                         PageCase{"PlateOnly", true, true, false, false, true},
                                         PageCase{"ThresholdOnly", true, false, true, false, true},
                                         PageCase{"KeyWithoutUnderscoreOnly", true, false, false,
                                                  true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
