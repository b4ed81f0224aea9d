#include "module/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Utf8, EncodesEachLength) {
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'a', "a"},
        {U'\u007F', "\x7F"},
        {U'\u00A7', "\xC2\xA7"},
        {U'\u07FF', "\xDF\xBF"},
        {U'\u20AC', "\xE2\x82\xAC"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
        {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
        {char32_t{0xD800}, "\xEF\xBF\xBD"},
        {char32_t{0x110000}, "\xEF\xBF\xBD"},
    };
    for (const auto& [scalar, encoded] : cases) {
        EXPECT_EQ(utf8_encode(scalar), encoded) << "U+" << std::hex << unsigned{scalar};
    }
}

TEST(Utf8, FirstScalarOfText) {
    const std::vector<std::pair<std::string, std::optional<char32_t>>> cases = {
        {"", std::nullopt},
        {"a", U'a'},
        {"ab", U'a'},
        {"\xC2\xA7x", U'\u00A7'},
        {"\xE2\x82\xAC", U'\u20AC'},
        {"\xF0\x9F\x98\x80!", U'\U0001F600'},
        {"\xC2", std::nullopt},
        {"\xE2\x82", std::nullopt},
        {"\x80", std::nullopt},
        {"\xC2x", std::nullopt},
        {"\xC0\xAF", std::nullopt},
        {"\xE0\x80\xAF", std::nullopt},
        {"\xED\xA0\x80", std::nullopt},
        {"\xF4\x90\x80\x80", std::nullopt},
        {"\xF8\x88\x80\x80\x80", std::nullopt},
    };
    for (const auto& [text, scalar] : cases) {
        EXPECT_EQ(first_scalar(text), scalar) << testing::PrintToString(text);
    }
}

TEST(Utf8, EveryScalarSurvivesTheRoundTrip) {
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
        ASSERT_EQ(first_scalar(utf8_encode(scalar) + "_"), scalar);
    }
}

}  // namespace
