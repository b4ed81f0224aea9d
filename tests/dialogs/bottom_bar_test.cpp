/*
 * Drives show_bottom_bar in a headless 800 x 600 window with German text and checks it through the
 * drawn labels and their rectangles. The fixture holds everything the bar reads and writes each
 * frame: three optional icon textures, the simulation flag, the config and the two modals. body()
 * draws one page frame with the bar on it. The tests check that the simulation toggle shows its
 * state, red while on, and flips the flag; that buttons pack from the right edge with no gap for a
 * missing icon; that the playground button stays disabled until a, s, d and f are assigned; and
 * that the settings button opens its dialog showing the current language.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_page.hpp"
#include "support/headless_imgui.hpp"
#include "ui/bottom_bar.hpp"

namespace {

// The exact vertex colour the toggle's label must have while simulation is on.
const ImU32 SIMULATION_ON_RED = IM_COL32(255, 115, 115, 255);

class BottomBar : public ::testing::Test {
  protected:
    // Uploads an opaque white RGBA image at 4 bytes per pixel; e.g. 15 x 18 gives 1080 bytes.
    TextureHandle icon(const char* name, int width, int height) {
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 255);
        return ui.textures().upload(name, width, height, pixels);
    }
    HeadlessImGui::Body body() {
        // begin_page opens the full-window panel that the bar draws into, and the End call closes
        // it.
        return [this](const FrameContext& frame) {
            begin_page();
            show_bottom_bar(frame, keyboard_icon, stop_icon, simulation_enabled, playground_icon,
                            config, playground_modal, settings_modal);
            ImGui::End();
        };
    }
    // Keys go to plates 0001_0001, 0001_0002 and so on in order, so a later call overwrites the
    // same plates: {"A","S","D","F"} after {"a","s","d"} replaces three keys and adds a fourth.
    void assign_keys(std::initializer_list<const char*> keys) {
        int plate = 1;
        for (const char* key : keys)
            config.key_assignments["0001_000" + std::to_string(plate++)] = key;
    }
    // A missing label fails the test, but an empty DrawnText is returned so the test can go on.
    DrawnText text(const char* wanted) {
        const auto found = find_label(ui, wanted);
        EXPECT_TRUE(found.has_value()) << wanted;
        return found.value_or(DrawnText{});
    }

    ScopedLanguage language;
    HeadlessImGui ui;
    std::optional<TextureHandle> keyboard_icon = icon("keyboard_button_icon", 15, 18);
    std::optional<TextureHandle> stop_icon = icon("keyboard_stop_button", 15, 15);
    std::optional<TextureHandle> playground_icon = icon("playground_button_icon", 15, 15);
    // Starts true, so the first frame shows the stop label.
    std::atomic<bool> simulation_enabled = true;
    TreadGridConfig config;
    PlaygroundModal playground_modal;
    SettingsModal settings_modal;
};

TEST_F(BottomBar, ToggleShowsTheStateAndStoresItsNegation) {
    ui.frame(body());
    const DrawnText stop = text("Tastatur-Simulation stoppen");
    EXPECT_EQ(stop.color, SIMULATION_ON_RED);
    EXPECT_NE(text("Hilfe").color, SIMULATION_ON_RED) << "only the toggle is red";

    // The click is played as a frame of its own, and in that frame the bar writes the negated
    // flag.
    ui.click(stop.rect.center(), body());
    EXPECT_FALSE(simulation_enabled.load());
    ui.frame(body());
    const DrawnText start = text("Tastatur-Simulation starten");
    EXPECT_NE(start.color, SIMULATION_ON_RED);
    // The stop label must be gone, not drawn next to the start label.
    EXPECT_FALSE(find_label(ui, "Tastatur-Simulation stoppen").has_value());

    ui.click(start.rect.center(), body());
    EXPECT_TRUE(simulation_enabled.load());
}

TEST_F(BottomBar, ButtonsRunFromTheRightEdgeLeavingNoGapForAMissingIcon) {
    const std::string stop = "Tastatur-Simulation stoppen";
    struct IconsCase {
        const char* name;
        bool keyboard, stop, playground;
        std::vector<std::string> right_to_left;
    };
    const std::vector<IconsCase> cases = {
        {"all icons", 1, 1, 1, {stop, "Playground", "Einstellungen", "Hilfe"}},
        {"no keyboard icon", 0, 1, 1, {"Playground", "Einstellungen", "Hilfe"}},
        {"no stop icon", 1, 0, 1, {"Playground", "Einstellungen", "Hilfe"}},
        {"no playground icon", 1, 1, 0, {stop, "Einstellungen", "Hilfe"}},
        {"no icon", 0, 0, 0, {"Einstellungen", "Hilfe"}},
    };
    // The handles are kept aside once, so each case can restore icons that an earlier case set to
    // nullopt.
    const std::optional<TextureHandle> keyboard = keyboard_icon;
    const std::optional<TextureHandle> stop_texture = stop_icon;
    const std::optional<TextureHandle> playground = playground_icon;
    for (const IconsCase& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard_icon = c.keyboard ? keyboard : std::nullopt;
        stop_icon = c.stop ? stop_texture : std::nullopt;
        playground_icon = c.playground ? playground : std::nullopt;
        ui.frame(body());

        std::vector<DrawnText> buttons;
        // Both toggle labels are looked for, since the flag decides which one is drawn; the flag
        // stays on here, so the expected lists only hold the stop label.
        for (const std::string& label :
             {stop, std::string("Tastatur-Simulation starten"), std::string("Playground"),
              std::string("Einstellungen"), std::string("Hilfe")}) {
            if (const auto found = find_label(ui, label)) buttons.push_back(*found);
        }
        // Sorted by left edge with the largest first, so the rightmost button leads.
        std::sort(buttons.begin(), buttons.end(), [](const DrawnText& a, const DrawnText& b) {
            return a.rect.min.x > b.rect.min.x;
        });
        std::vector<std::string> right_to_left;
        for (const DrawnText& t : buttons) right_to_left.push_back(t.text);
        EXPECT_EQ(right_to_left, c.right_to_left);

        const ImGuiStyle& style = ImGui::GetStyle();
        // The window's content ends at 800 and 600 minus the window padding; the rightmost label
        // must end one frame padding inside that edge, within half a point.
        const float region_right = 800 - style.WindowPadding.x;
        const float region_bottom = 600 - style.WindowPadding.y;
        ASSERT_FALSE(buttons.empty());
        EXPECT_NEAR(buttons.front().rect.max.x, region_right - style.FramePadding.x, 0.5f);
        for (const DrawnText& t : buttons) {
            // One row, just above the 30-point space along the bottom edge.
            EXPECT_LT(t.rect.max.y, region_bottom - 30);
            // So every label lies between 30 and 60 points above the bottom of the content.
            EXPECT_GT(t.rect.min.y, region_bottom - 30 - 30);
        }
    }
}

TEST_F(BottomBar, PlaygroundButtonNeedsTheKeysASDF) {
    // Only three of the four keys are set, so the playground button stays disabled.
    assign_keys({"a", "s", "d"});
    ui.frame(body());
    const DrawnText playground = text("Playground");
    ui.click(playground.rect.center(), body());
    EXPECT_FALSE(playground_modal.open);
    EXPECT_TRUE(find_label(ui, "Konfigurieren Sie zuerst die Tasten a, s, d, f").has_value());

    // The buttons after a disabled one still answer.
    ui.click(text("Einstellungen").rect.center(), body());
    EXPECT_TRUE(settings_modal.open);

    // Upper-case keys must satisfy the a, s, d, f check as well.
    assign_keys({"A", "S", "D", "F"});
    ui.frame(body());
    EXPECT_FALSE(find_label(ui, "Konfigurieren Sie zuerst die Tasten a, s, d, f").has_value());
    // The rectangle from the earlier frame is reused, so the enabled button must be at the same
    // place.
    ui.click(playground.rect.center(), body());
    EXPECT_TRUE(playground_modal.open);
}

TEST_F(BottomBar, SettingsButtonOpensTheDialogShowingTheLanguageInUse) {
    // The fixture's ScopedLanguage puts the earlier language back afterwards; the labels are now
    // English, hence "Settings".
    CURRENT_LANGUAGE = Language::English;
    // Set to another language first, so the test sees the click overwrite it with the language in
    // use.
    settings_modal.selected_language = Language::German;
    ui.frame(body());
    ui.click(text("Settings").rect.center(), body());
    EXPECT_TRUE(settings_modal.open);
    EXPECT_EQ(settings_modal.selected_language, Language::English);
}

}  // namespace
