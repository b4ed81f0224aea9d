#pragma once
// The user-interface language, its JSON names and the German and English texts of every label.

#include <cstdint>
#include <optional>
#include <string_view>

enum class Language : std::uint8_t { German = 0, English = 1 };

// Read and written only on the user-interface thread; every text lookup uses it.
extern Language CURRENT_LANGUAGE;

enum class TextKey {
    Id,
    Activity,
    Threshold,
    Key,
    Cancel,
    Ok,
    Help,
    InsertReceiver,
    PowerUpFloor,
    ReadyToStart,
    AssignKey,
    ThresholdLabel,
    SimulationOn,
    SimulationOff,
    StopSimulation,
    StartSimulation,
    Playground,
    ConfigureKeysFirst,
    AssignKeyTitle,
    PressAKey,
    PlaygroundTitle,
    RedirectingToPlayground,
    DiscoverGames,
    HereYouCan,
    InteractiveGames,
    BrowserWillOpen,
    Settings,
    LanguageLabel,
    LanguageGerman,
    LanguageEnglish,
    Close,
};

// The text of the entry in CURRENT_LANGUAGE; it lives as long as the program.
const char* translate(TextKey key);

// English when the operating system's language settings name English, otherwise German.
Language detect_system_language();

// The JSON names "German" and "English"; reading compares exactly, case included.
const char* language_json_name(Language language);
std::optional<Language> language_from_json_name(std::string_view name);
