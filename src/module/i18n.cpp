/*
 * Holds the interface texts in two tables indexed by TextKey, and translate picks a table by
 * CURRENT_LANGUAGE on each call. The file also maps languages to and from the names that the
 * settings file uses.
 */
#include "module/i18n.hpp"

#include <array>
#include <cstddef>

#include "platform/desktop/system_language.hpp"

// translate reads this on every call, so a change takes effect for every later text at once.
Language CURRENT_LANGUAGE = Language::German;

namespace {

// Close must stay the last TextKey, because the count is its value plus one. Both tables must list
// exactly this many texts in TextKey order.
constexpr std::size_t TEXT_COUNT = static_cast<std::size_t>(TextKey::Close) + 1;

// Indexed by TextKey; "..." is three full stops on purpose.
constexpr std::array<const char*, TEXT_COUNT> GERMAN_TEXTS = {
    "ID",
    "Aktivität",
    "Schwellenwert",
    "Taste",
    "Abbrechen",
    "Okay",
    "Hilfe",
    "Bitte USB Empfänger einstecken...",
    "TREADgrid mit Strom versorgen und betreten...",
    "Start mit TREADgrid Connect!",
    "Taste zuweisen",
    "Schwellenwert: ",
    "Tastatur-Simulation: AN",
    "Tastatur-Simulation: AUS",
    "Tastatur-Simulation stoppen",
    "Tastatur-Simulation starten",
    "Playground",
    "Konfigurieren Sie zuerst die Tasten a, s, d, f",
    "Taste zuweisen",
    "Drücken Sie eine Taste:",
    "TREADgrid Playground",
    "Weiterleitung zum Playground...",
    "Entdecken Sie verschiedene Spiele und Aktivitäten.",
    "Hier können Sie:",
    "• Interaktive Spiele",
    "Ihr Browser wird geöffnet...",
    "Einstellungen",
    "Sprache:",
    "Deutsch",
    "English",
    "Schließen",
};

// This table follows the German one entry by entry, and the two language names stay untranslated
// in both.
constexpr std::array<const char*, TEXT_COUNT> ENGLISH_TEXTS = {
    "ID",
    "Activity",
    "Threshold",
    "Key",
    "Cancel",
    "OK",
    "Help",
    "Please insert USB receiver...",
    "Power up TREADgrid and step on it...",
    "Start with TREADgrid Connect!",
    "Assign Key",
    "Threshold: ",
    "Keyboard Simulation: ON",
    "Keyboard Simulation: OFF",
    "Stop Keyboard Simulation",
    "Start Keyboard Simulation",
    "Playground",
    "Please configure keys a, s, d, f first",
    "Assign Key",
    "Press a key:",
    "TREADgrid Playground",
    "Redirecting to Playground...",
    "Discover various games and activities.",
    "Here you can:",
    "• Interactive Games",
    "Your browser will open...",
    "Settings",
    "Language:",
    "Deutsch",
    "English",
    "Close",
};

}  // namespace

const char* translate(TextKey key) {
    // Any language other than English selects the German texts.
    const auto& texts = CURRENT_LANGUAGE == Language::English ? ENGLISH_TEXTS : GERMAN_TEXTS;
    return texts[static_cast<std::size_t>(key)];
}

Language detect_system_language() {
    // Every system language other than English yields German.
    return system_language_is_english() ? Language::English : Language::German;
}

const char* language_json_name(Language language) {
    // These names match the ones language_from_json_name accepts, so a saved record reads back.
    return language == Language::English ? "English" : "German";
}

std::optional<Language> language_from_json_name(std::string_view name) {
    // The match is exact and case-sensitive, so "german" gives nothing and read_record rejects the
    // whole record.
    if (name == "German") return Language::German;
    if (name == "English") return Language::English;
    return std::nullopt;
}
