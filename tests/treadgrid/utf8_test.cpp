/*
 * Tests the UTF-8 helpers: utf8_encode for one scalar, first_scalar and scalar_at for decoding at
 * a position, and is_valid_utf8 for a whole text. Each is checked against the standard one- to
 * four-byte forms. The last test sends every scalar through encoding and back.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Utf8, EncodesEachLength) {
    // The cases sit at the edges of each length: 0x7F is the last one-byte value, 0x7FF the last
    // two-byte value, and 0x10FFFF the largest scalar. A surrogate or a value above that range
    // encodes as U+FFFD.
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
    // Only the first encoding counts, so any text may follow it. A first encoding that is cut
    // short, overlong, a surrogate or out of range, or a lone continuation byte, gives no scalar.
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

TEST(Utf8, WholeTextValidityFollowsTheStandardForms) {
    struct Case {
        std::string text;
        bool valid;
    };
    // ED 9F BF and EE 80 80 border the surrogate range on either side and must stay valid.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\xA7", true},
        {"\xE2\x80\xA2", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xED\x9F\xBF", true},      // U+D7FF
        {"\xEE\x80\x80", true},      // U+E000
        {"a\xC2\xA7"
         "b\xE2\x82\xAC",
         true},
        {"\x80", false},              // a lone continuation byte
        {"\xC2", false},              // cut short
        {"\xE2\x80", false},          // cut short
        {"ok\xF0\x9F\x98", false},    // cut short at the end of a longer text
        {"\xC2x", false},             // a lead without its continuation
        {"\xC0\xAF", false},          // overlong
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF0\x80\x80\xAF", false},  // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xED\xBF\xBF", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFF", false},
        {"valid then \xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, ScalarAtGivesEachScalarAndItsLength) {
    // One scalar of each length is laid end to end, so they start at offsets 0, 1, 3 and 6.
    const std::string text = "a\xC2\xA7\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::vector<std::pair<char32_t, std::size_t>> expected = {
        {U'a', 1}, {U'\u00A7', 2}, {U'\u20AC', 3}, {U'\U0001F600', 4}};
    std::size_t position = 0;
    for (const auto& [value, length] : expected) {
        const auto scalar = scalar_at(text, position);
        ASSERT_TRUE(scalar) << "at " << position;
        EXPECT_EQ(scalar->value, value) << "at " << position;
        EXPECT_EQ(scalar->length, length) << "at " << position;
        position += length;
    }
    EXPECT_FALSE(scalar_at(text, position)) << "none at the end";
    // Offset 2 holds the continuation byte of the two-byte encoding, which starts no scalar.
    EXPECT_FALSE(scalar_at(text, 2)) << "none inside an encoding";
}

TEST(Utf8, EveryScalarSurvivesTheRoundTrip) {
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        // Surrogates are skipped because they encode as U+FFFD and would not come back.
        if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
        const std::string encoded = utf8_encode(scalar);
        // The appended underscore checks that decoding stops at the end of the encoding rather
        // than needing the text to end there.
        ASSERT_EQ(first_scalar(encoded + "_"), scalar);
        ASSERT_TRUE(is_valid_utf8(encoded)) << "U+" << std::hex << unsigned{scalar};
    }
}

}  // namespace
