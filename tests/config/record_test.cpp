/*
 * Tests ensure_threshold and the list of sensor ids drawn from both maps of a record.
 */
#include <gtest/gtest.h>

#include "module/config.hpp"

TEST(Record, EnsureThresholdAddsOnlyUnknownPlates) {
    TreadGridConfig config{{{"0001_0001", 100}}, {{"0001_0002", "a"}}, Language::German};
    config.ensure_threshold("0001_0001", 50);
    // 0001_0002 has only a key assignment, so the thresholds treat it as unknown and it gets 60,
    // while 0001_0001 keeps its 100.
    config.ensure_threshold("0001_0002", 60);
    EXPECT_EQ(config.thresholds,
              (std::map<std::string, std::uint8_t>{{"0001_0001", 100}, {"0001_0002", 60}}));
    EXPECT_EQ(config.key_assignments.size(), 1u);
}

TEST(Record, SensorIdsComeOnceEachInByteOrder) {
    const TreadGridConfig config{{{"0001_000A", 1}, {"0001_0009", 2}, {"0001", 3}, {"\xC3\xA4", 4}},
                                 {{"0001_0009", "a"}, {"Z", "b"}},
                                 Language::German};
    // Ids in both maps appear once and sort by bytes: '9' comes before 'A', and 'Z' comes before
    // the non-ASCII id.
    EXPECT_EQ(config.get_all_sensor_ids(),
              (std::vector<std::string>{"0001", "0001_0009", "0001_000A", "Z", "\xC3\xA4"}));
}
