/*
 * Drives a SettingsModal over a PageProbe in headless ImGui, starting with German selected and the
 * dialog open, and checks what picking a language in its combo box does. SettingsFolder supplies
 * the settings path passed to show(). pick() finds the combo by its current label, opens it and
 * clicks the entry in the list below it. The tests then check the console notice,
 * CURRENT_LANGUAGE, the config, the saved file and the repaint wakeups.
 */
#include <gtest/gtest.h>

#include "config/settings_folder.hpp"
#include "dialogs/dialog_page.hpp"
#include "support/headless_imgui.hpp"
#include "ui/settings_modal.hpp"

namespace {

class SettingsDialog : public SettingsFolder {
  protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        // Both the config and the modal's selected language start as German, so the combo shows
        // the Deutsch label that pick() looks for.
        config.language = Language::German;
        modal.open = true;
        modal.selected_language = Language::German;
    }
    HeadlessImGui::Body body() {
        return [this](const FrameContext& frame) {
            page.draw();
            modal.show(frame, config, settings);
        };
    }
    // Opens the combo box and clicks the entry of its list.
    void pick(const char* entry) {
        ui.frame(body());
        const auto box = find_label(ui, "Deutsch");
        ASSERT_TRUE(box.has_value());
        ui.click(box->rect.center(), body());
        ui.frame(body());  // a popup shows from its second frame on
        // When the entry is Deutsch, the label appears twice; the last one drawn is the list's
        // entry, and the next assertion checks that it lies below the box.
        const auto listed = find_last_label(ui, entry);
        ASSERT_TRUE(listed.has_value());
        ASSERT_GT(listed->rect.min.y, box->rect.max.y) << "the entry of the open list";
        ui.click(listed->rect.center(), body());
    }

    ScopedLanguage language;
    HeadlessImGui ui;
    PageProbe page;
    SettingsModal modal;
    TreadGridConfig config;
};

TEST_F(SettingsDialog, PickingTheOtherLanguageAppliesSavesAndSaysSoOnce) {
    testing::internal::CaptureStdout();
    pick("English");
    const std::string console = testing::internal::GetCapturedStdout();

    // The notice is printed once, in the language that was current before the change.
    EXPECT_EQ(console, "Sprache wurde geändert\n");
    EXPECT_EQ(CURRENT_LANGUAGE, Language::English);
    EXPECT_EQ(modal.selected_language, Language::English);
    EXPECT_EQ(config.language, Language::English);
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), config);
    EXPECT_NE(read(settings).find(R"("language": "English")"), std::string::npos);
    // One repaint wakeup lets the new language show without further input.
    EXPECT_EQ(ui.repaint_wakeups(), 1);

    ui.frame(body());
    // On the next frame the dialog's labels are in English.
    EXPECT_TRUE(find_label(ui, "Settings").has_value());
    EXPECT_TRUE(find_label(ui, "Close").has_value());
    EXPECT_TRUE(modal.open);
}

TEST_F(SettingsDialog, PickingTheSelectedLanguageDoesNothing) {
    testing::internal::CaptureStdout();
    pick("Deutsch");
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(console, "");
    EXPECT_EQ(CURRENT_LANGUAGE, Language::German);
    // Choosing the language already in use writes no settings file.
    EXPECT_TRUE(folder_entries().empty()) << "nothing saved";
    EXPECT_EQ(ui.repaint_wakeups(), 0);
    EXPECT_TRUE(modal.open);
}

TEST_F(SettingsDialog, ClosingKeepsTheNewLanguage) {
    testing::internal::CaptureStdout();
    pick("English");
    // The notice is discarded; only the closing is under test here.
    testing::internal::GetCapturedStdout();
    ui.frame(body());
    const auto close = find_label(ui, "Close");
    ASSERT_TRUE(close.has_value());
    ui.click(close->rect.center(), body());

    EXPECT_FALSE(modal.open);
    EXPECT_EQ(CURRENT_LANGUAGE, Language::English);
    EXPECT_EQ(TreadGridConfig::load_or_default(settings).language, Language::English);
}

}  // namespace
