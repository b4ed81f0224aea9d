/*
 * Draws the settings dialog over a backdrop, with a language combo and a Close button. Picking a
 * language other than the selected one sets CURRENT_LANGUAGE, copies it into the config, saves the
 * config, writes a line to standard output and updates the dialog's selected_language. After the
 * frame the dialog asks for a repaint, so that texts drawn earlier in this frame in the old
 * language are drawn again. Close clears open only once the window has ended.
 */
#include "ui/settings_modal.hpp"

#include <imgui.h>

#include <cstdio>

#include "ui/dialog_frame.hpp"

namespace {

const ImVec2 CONTENT_SIZE{300, 200};
const ImVec2 CLOSE_BUTTON_SIZE{100, 32};
constexpr const char* LANGUAGE_COMBO_ID = "##settings_language";

// Every language other than English is named with the German entry.
const char* language_name(Language language) {
    return translate(language == Language::English ? TextKey::LanguageEnglish
                                                   : TextKey::LanguageGerman);
}

// Nothing waits on this line, so a console that cannot take it is no reason to stop.
void write_language_changed_line() {
    static constexpr char LINE[] = "Sprache wurde geändert\n";
    // A short write or a failed flush is dropped; clearerr resets stdout's error flag so the old
    // error does not stay set for later writes.
    if (std::fwrite(LINE, 1, sizeof LINE - 1, stdout) != sizeof LINE - 1 ||
        std::fflush(stdout) != 0) {
        std::clearerr(stdout);
    }
}

// The config gets the language before auto_save, so the saved file holds the new choice.
void apply_language(Language language, TreadGridConfig& config,
                    const std::filesystem::path& config_path) {
    CURRENT_LANGUAGE = language;
    config.language = language;
    config.auto_save(config_path);
    write_language_changed_line();
}

// True when the pick changed the language.
bool language_menu(Language& selected_language, TreadGridConfig& config,
                   const std::filesystem::path& config_path) {
    bool changed = false;
    for (const Language language : {Language::German, Language::English}) {
        const bool selected = language == selected_language;
        // Clicking the entry that is already chosen does nothing, so nothing is saved again and no
        // second line is written.
        if (ImGui::Selectable(language_name(language), selected) && !selected) {
            selected_language = language;
            apply_language(language, config, config_path);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void SettingsModal::show(const FrameContext& frame, TreadGridConfig& config,
                         const std::filesystem::path& config_path) {
    if (!open) return;
    bool close_requested = false;
    bool language_changed = false;

    const ScreenArea screen = screen_area();
    paint_backdrop(SETTINGS_BACKDROP_ID, screen);
    begin_dialog_frame(SETTINGS_WINDOW_ID, screen, CONTENT_SIZE);

    add_space(10);
    show_heading(frame, translate(TextKey::Settings));
    add_space(15);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(translate(TextKey::LanguageLabel));
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + 20);
    ImGui::SetNextItemWidth(100);
    if (ImGui::BeginCombo(LANGUAGE_COMBO_ID, language_name(selected_language))) {
        language_changed = language_menu(selected_language, config, config_path);
        ImGui::EndCombo();
    }
    add_space(30);

    // The rest of the content box, with Close at its right edge and centred in its height.
    const ImVec2 rest = ImGui::GetContentRegionAvail();
    // Example: with 150 points left across and 60 down, Close moves 150 - 100 = 50 points right
    // and (60 - 32) / 2 = 14 points down from the cursor.
    ImGui::SetCursorPos({ImGui::GetCursorPosX() + rest.x - CLOSE_BUTTON_SIZE.x,
                         ImGui::GetCursorPosY() + (rest.y - CLOSE_BUTTON_SIZE.y) * 0.5f});
    if (ImGui::Button(translate(TextKey::Close), CLOSE_BUTTON_SIZE)) close_requested = true;
    add_space(10);
    ImGui::End();

    if (close_requested) open = false;
    // Asked for after End, only in the frame in which the language changed.
    if (language_changed) frame.repaint.request_repaint();
}
