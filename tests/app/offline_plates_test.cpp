/*
 * Tests how offline plates are built from the settings. add_offline_plates adds one plate per
 * saved id that contains "_", in id order. make_offline_plate gives each plate resting values and
 * splits its id into receiver and module.
 */
#include "app/offline_plates.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// "00A1_0002" is saved only as a key and "X" has no "_", so only the two "00A1" ids produce
// plates.
TEST(OfflinePlates, OnePerSavedIdWithUnderscoreInIdOrder) {
    TreadGridConfig config;
    config.thresholds["00A1_0003"] = 200;
    config.key_assignments.emplace("00A1_0003", "s");
    config.key_assignments["00A1_0002"] = "";
    config.thresholds["X"] = 90;

    SensorList sensors;
    add_offline_plates(sensors, config);

    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].plate_id(), "00A1_0002");
    // An empty key text gives the key 'a', and without a saved threshold the plate shows 180.
    EXPECT_EQ(sensors[0].keys[0], U'a');
    EXPECT_EQ(sensors[0].thresholds[0], 180);
    EXPECT_EQ(sensors[1].plate_id(), "00A1_0003");
    // Index 7 is the last of the eight fields, so the saved values reach the end of the arrays.
    EXPECT_EQ(sensors[1].keys[7], U's');
    EXPECT_EQ(sensors[1].thresholds[7], 200);
}

TEST(OfflinePlates, RestingValuesAndSensorDataMeaning) {
    TreadGridConfig config;
    const SensorPlate plate = make_offline_plate("1_2", config);
    EXPECT_FALSE(plate.is_live);
    EXPECT_EQ(plate.last_update_ms, 0u);
    // 0x11 has bits 0 and 4 set, and meaning_bits lists them starting from bit 0.
    EXPECT_EQ(plate.meaning, 0x11);
    const std::array<bool, 8> bits{true, false, false, false, true, false, false, false};
    EXPECT_EQ(plate.meaning_bits, bits);
    // A raw 127 is the top of the range that percent_of_raw shows as 0 %.
    for (std::uint8_t value : plate.values) EXPECT_EQ(value, 127);
}

struct IdCase {
    const char* plate_id;
    const char* key_text;
    const char* receiver_id;
    const char* module_id;
    char32_t key;
};

void PrintTo(const IdCase& id, std::ostream* out) { *out << "plate " << id.plate_id; }

class OfflinePlateIds : public testing::TestWithParam<IdCase> {};

TEST_P(OfflinePlateIds, SplitAtFirstUnderscoreAndKeyFromFirstCharacter) {
    const IdCase& c = GetParam();
    TreadGridConfig config;
    config.key_assignments[c.plate_id] = c.key_text;
    const SensorPlate plate = make_offline_plate(c.plate_id, config);
    EXPECT_EQ(plate.receiver_id, c.receiver_id);
    EXPECT_EQ(plate.module_id, c.module_id);
    EXPECT_EQ(plate.keys[3], c.key);
}

// The id splits at the first "_" only, so "A_B_C" gives A and B_C, and a leading or trailing "_"
// leaves an empty side; the key is the first code point of the text, or 'a' when the text is
// empty.
INSTANTIATE_TEST_SUITE_P(Cases, OfflinePlateIds,
                         testing::Values(IdCase{"A_B_C", "xyz", "A", "B_C", U'x'},
                                         IdCase{"_5", "\u00A7", "", "5", U'\u00A7'},
                                         IdCase{"5_", "", "5", "", U'a'}));

}  // namespace
