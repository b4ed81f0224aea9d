#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/i18n.hpp"
#include "support/scoped_environment.hpp"

// cmd and PowerShell run for real and inherit the variables set here. Wine's PowerShell prints
// no culture, so after cmd the variables decide; on a Windows whose culture is English every row
// would read English.
TEST(WindowsLanguageDetection, CmdThenPowerShellThenLangThenLcAllDecide) {
    struct Case {
        std::optional<std::string> lang;
        std::optional<std::string> lc_all;
        Language expected;
    };
    const Case cases[] = {
        // cmd echoes "%LANG%" for an unset variable, which names no language.
        {std::nullopt, std::nullopt, Language::German},
        {"en_US.UTF-8", std::nullopt, Language::English},
        // cmd's rule alone: "en" anywhere, in any letter case.
        {"x_en", std::nullopt, Language::English},
        {"DE_EN", std::nullopt, Language::English},
        {"de_DE.UTF-8", std::nullopt, Language::German},
        {"de_DE.UTF-8", "en_US.UTF-8", Language::English},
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
