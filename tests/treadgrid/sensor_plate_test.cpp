/*
 * Checks how plate ids of the form receiver_module are split and joined back, and how
 * first_live_plate finds a plate by id in a sensor list.
 */
#include "module/treadgrid/sensor_plate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_plates.hpp"

namespace {

TEST(SensorPlate, PlateIdSplitsAtItsFirstUnderscore) {
    using Ids = std::pair<std::string, std::string>;
    // Only the first underscore splits the id, and either side may be empty; an id without an
    // underscore gives no pair.
    const std::vector<std::pair<std::string, std::optional<Ids>>> cases = {
        {"0AB3_0042", Ids{"0AB3", "0042"}},
        {"A_B_C", Ids{"A", "B_C"}},
        {"_5", Ids{"", "5"}},
        {"5_", Ids{"5", ""}},
        {"_", Ids{"", ""}},
        {"0AB3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [plate_id, ids] : cases) {
        EXPECT_EQ(split_plate_id(plate_id), ids) << plate_id;
    }
}

TEST(SensorPlate, SplitIdsJoinBackToThePlateId) {
    const auto ids = split_plate_id("1_2_3").value();
    EXPECT_EQ(make_plate(ids.first, ids.second).plate_id(), "1_2_3");
}

TEST(SensorPlate, FirstLivePlateSkipsOfflinePlatesOfTheSameId) {
    const SensorList sensors = {make_plate("00A1", "0003", false), make_plate("00A1", "0002"),
                                make_plate("00A1", "0003"), make_plate("00A1", "0003")};
    // Index 0 has this id but is offline, so the live plate at index 2 is found, and the duplicate
    // at 3 is not.
    EXPECT_EQ(first_live_plate(sensors, "00A1_0003"), 2u);
    EXPECT_EQ(first_live_plate(sensors, "00A1_0002"), 1u);
    EXPECT_EQ(first_live_plate(sensors, "00A1_0004"), std::nullopt);
    // A match that is offline counts as no match.
    EXPECT_EQ(first_live_plate(SensorList{make_plate("1", "2", false)}, "1_2"), std::nullopt);
}

}  // namespace
