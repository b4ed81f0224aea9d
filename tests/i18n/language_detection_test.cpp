/*
 * Tests the two text rules behind the Windows detection: one for what cmd echoes of LANG, and one
 * for the culture name PowerShell prints. Both are plain string functions, so they run on every
 * platform.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/system_language.hpp"

// The output tests of the Windows detection are plain text rules and run everywhere.
TEST(LanguageDetection, EchoedLangIsSearchedAfterLowerCasing) {
    // After lower-casing, "en" anywhere in the text is enough, as the "x_EN" and "De_eN" rows
    // show.
    EXPECT_TRUE(echoed_lang_names_english("en_US\r\n"));
    EXPECT_TRUE(echoed_lang_names_english("x_EN\r\n"));
    EXPECT_TRUE(echoed_lang_names_english("De_eN"));
    EXPECT_FALSE(echoed_lang_names_english("%LANG%\r\n"));
    EXPECT_FALSE(echoed_lang_names_english("de_DE\r\n"));
    // The two letters must be adjacent; a line break between them does not count.
    EXPECT_FALSE(echoed_lang_names_english("e\r\nn"));
    // A trailing byte 0xFF rejects the whole text even though it begins with "en".
    EXPECT_FALSE(echoed_lang_names_english("en\xFF"));
}

TEST(LanguageDetection, CultureNameMustBeginWithEnOnceTrimmed) {
    EXPECT_TRUE(culture_name_names_english("en-US\r\n"));
    // Leading white space, including the two non-ASCII spaces below, is trimmed before the check,
    // but the check itself is case-sensitive.
    EXPECT_TRUE(culture_name_names_english(" \t\r\nen-GB"));
    EXPECT_TRUE(
        culture_name_names_english("\xC2\xA0\xE3\x80\x80"
                                   "en"));  // U+00A0, U+3000
    EXPECT_FALSE(culture_name_names_english("EN-us\r\n"));
    EXPECT_FALSE(culture_name_names_english("de-DE\r\n"));
    // A non-space character before "en" is not trimmed, so the name fails.
    EXPECT_FALSE(
        culture_name_names_english("\xC2\xA7"
                                   "en"));
    EXPECT_FALSE(culture_name_names_english(""));
    // The trailing bytes reject the text although it begins with "en-US".
    EXPECT_FALSE(culture_name_names_english("en-US\xC0\x80"));
}
