/*
 * Checks choose_automatic_key over lists of plates built from key strings. From the cases, the
 * chosen key is the first entry of AVAILABLE_KEYS that no plate uses as its field-0 key, and it
 * falls back to 'a' when every entry is taken.
 */
#include <gtest/gtest.h>

#include <vector>

#include "module/treadgrid/plate_merge.hpp"

namespace {

// Fills all fields with the last character, then overwrites the leading fields one per character.
// For example, U"as" gives a, s, s, s and so on. The string must not be empty, because back() on
// an empty string is undefined.
SensorPlate plate_with_keys(std::u32string keys) {
    SensorPlate plate;
    plate.keys.fill(keys.back());
    for (std::size_t field = 0; field < keys.size(); ++field) plate.keys[field] = keys[field];
    return plate;
}

struct AutomaticKeyCase {
    const char* name;
    std::vector<std::u32string> plate_keys;
    char32_t expected;
};

void PrintTo(const AutomaticKeyCase& key_case, std::ostream* out) { *out << key_case.name; }

class AutomaticKey : public testing::TestWithParam<AutomaticKeyCase> {};

TEST_P(AutomaticKey, IsTheFirstPoolKeyNoPlateUsesAsItsFirstKey) {
    SensorList sensors;
    for (const std::u32string& keys : GetParam().plate_keys) {
        sensors.push_back(plate_with_keys(keys));
    }
    EXPECT_EQ(choose_automatic_key(sensors), GetParam().expected);
}

std::vector<std::u32string> whole_pool() {
    std::vector<std::u32string> keys;
    for (char32_t key : AVAILABLE_KEYS) keys.push_back(std::u32string(1, key));
    return keys;
}

// "OnlyTheFirstKeyCounts" blocks only 'a', since its other fields hold 's', so 's' is chosen.
// Uppercase 'A' and U+00E4 are not pool keys, so they block nothing.
INSTANTIATE_TEST_SUITE_P(
    Plates, AutomaticKey,
    testing::Values(AutomaticKeyCase{"EmptyList", {}, U'a'},
                    AutomaticKeyCase{"ASDInUse", {U"a", U"s", U"d"}, U'f'},
                    AutomaticKeyCase{"GapIsFilled", {U"s", U"a", U"f"}, U'd'},
                    AutomaticKeyCase{"DigitsFollowTheHomeRow", {U"f", U"d", U"s", U"a"}, U'0'},
                    AutomaticKeyCase{"OnlyTheFirstKeyCounts", {U"assssss"}, U's'},
                    AutomaticKeyCase{"KeysOutsideThePoolAreIgnored", {U"A", U"\u00E4"}, U'a'},
                    AutomaticKeyCase{"WholePoolInUseGivesA", whole_pool(), U'a'}),
    [](const testing::TestParamInfo<AutomaticKeyCase>& info) { return info.param.name; });

}  // namespace
