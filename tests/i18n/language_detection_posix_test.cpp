/*
 * Checks how detect_system_language maps the LANG and LC_ALL variables to a language, with one
 * table row per combination. Each row sets both variables, unset ones included, and compares the
 * result; German comes out whenever neither variable is accepted as English.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/i18n.hpp"
#include "support/scoped_environment.hpp"

TEST(LanguageDetection, LangThenLcAllDecide) {
    struct Case {
        std::optional<std::string> lang;
        std::optional<std::string> lc_all;
        Language expected;
    };
    // LANG is looked at first, and LC_ALL only when LANG does not give English. A value counts
    // only if it begins with lower-case "en", so "EN_US" and "x_en" fail; "en" followed by byte
    // 0xFF also fails but still lets LC_ALL decide.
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
        // Labels any failure with the row's two values, using "(unset)" for an absent one.
        SCOPED_TRACE(c.lang.value_or("(unset)") + " / " + c.lc_all.value_or("(unset)"));
        ScopedEnvironment environment;
        environment.set("LANG", c.lang);
        environment.set("LC_ALL", c.lc_all);
        EXPECT_EQ(detect_system_language(), c.expected);
    }
}
