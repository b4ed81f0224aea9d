#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/i18n.hpp"
#include "platform/system_language.hpp"
#include "support/scoped_environment.hpp"

TEST(LanguageDetection, LangThenLcAllDecide) {
    struct Case {
        std::optional<std::string> lang;
        std::optional<std::string> lc_all;
        Language expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, Language::German},
        {"de_DE.UTF-8", "en_US.UTF-8", Language::English},
        {"en_GB.UTF-8", "de_DE.UTF-8", Language::English},
        {"en", std::nullopt, Language::English},
        {"e", std::nullopt, Language::German},
        {"EN_US", std::nullopt, Language::German},
        {"C", std::nullopt, Language::German},
        {"", std::nullopt, Language::German},
        {"x_en", std::nullopt, Language::German},
        {"en\xFF", std::nullopt, Language::German},
        {"en\xFF", "en_US", Language::English},
        {std::nullopt, "en_US.UTF-8", Language::English},
        {"C", "de_DE", Language::German},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang.value_or("(unset)") + " / " + c.lc_all.value_or("(unset)"));
        ScopedEnvironment environment;
        environment.set("LANG", c.lang);
        environment.set("LC_ALL", c.lc_all);
        EXPECT_EQ(detect_system_language(), c.expected);
    }
}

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
