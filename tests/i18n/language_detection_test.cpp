#include <gtest/gtest.h>

#include <string>

#include "platform/system_language.hpp"

// The output tests of the Windows detection are plain text rules and run everywhere.
TEST(LanguageDetection, EchoedLangIsSearchedAfterLowerCasing) {
    EXPECT_TRUE(echoed_lang_names_english("en_US\r\n"));
    EXPECT_TRUE(echoed_lang_names_english("x_EN\r\n"));
    EXPECT_TRUE(echoed_lang_names_english("De_eN"));
    EXPECT_FALSE(echoed_lang_names_english("%LANG%\r\n"));
    EXPECT_FALSE(echoed_lang_names_english("de_DE\r\n"));
    EXPECT_FALSE(echoed_lang_names_english("e\r\nn"));
    EXPECT_FALSE(echoed_lang_names_english("en\xFF"));
}

TEST(LanguageDetection, CultureNameMustBeginWithEnOnceTrimmed) {
    EXPECT_TRUE(culture_name_names_english("en-US\r\n"));
    EXPECT_TRUE(culture_name_names_english(" \t\r\nen-GB"));
    EXPECT_TRUE(
        culture_name_names_english("\xC2\xA0\xE3\x80\x80"
                                   "en"));  // U+00A0, U+3000
    EXPECT_FALSE(culture_name_names_english("EN-us\r\n"));
    EXPECT_FALSE(culture_name_names_english("de-DE\r\n"));
    EXPECT_FALSE(
        culture_name_names_english("\xC2\xA7"
                                   "en"));
    EXPECT_FALSE(culture_name_names_english(""));
    EXPECT_FALSE(culture_name_names_english("en-US\xC0\x80"));
}

TEST(LanguageDetection, Utf8ValidityFollowsTheStandardForms) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\xA7", true},
        {"\xE2\x80\xA2", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xED\x9F\xBF", true},       // U+D7FF
        {"\x80", false},              // a lone continuation byte
        {"\xC2", false},              // cut short
        {"\xE2\x80", false},          // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF0\x80\x80\xAF", false},  // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    }
}
