/*
 * Decides on POSIX systems whether the user works in English, using LANG and then LC_ALL from the
 * process environment.
 */
#include <cstdlib>

#include "platform/desktop/system_language.hpp"

namespace {

std::optional<std::string_view> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives none, which counts as not English.
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

bool system_language_is_english() {
    return locale_variable_names_english(environment_variable("LANG")) ||
           locale_variable_names_english(environment_variable("LC_ALL"));
}
