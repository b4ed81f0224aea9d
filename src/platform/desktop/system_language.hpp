#pragma once
// Asks the operating system whether its user works in English, for the language detection.
// The text rules of the single tests are shared by every system, so they can be tested anywhere.

#include <optional>
#include <string_view>

// True when one of the system's language sources names English, tried in the system's order.
bool system_language_is_english();

// LANG or LC_ALL: set, valid UTF-8 and its first two bytes "en".
bool locale_variable_names_english(std::optional<std::string_view> value);

// Output of `cmd /c "echo %LANG%"`: valid UTF-8 and holding "en" anywhere after lower-casing.
bool echoed_lang_names_english(std::string_view output);

// Output of the PowerShell culture name: valid UTF-8 and beginning with "en" once trimmed.
bool culture_name_names_english(std::string_view output);
