/*
 * Drives the table page through a headless ImGui host and checks what the user sees and what the
 * page changes. The fixture owns every piece of state that show_table reads or writes. This covers
 * sensors, settings, the three modals, the simulation flag and a URL opener. Its body lambda draws
 * one full-display window per frame and records each frame's return value in results. Tests set
 * state, feed keys or clicks between frames, then inspect results, the modals, the plates and the
 * settings map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "module/i18n.hpp"
#include "support/headless_imgui.hpp"
#include "support/test_plates.hpp"
#include "table/filled_rects.hpp"
#include "ui/playground_url.hpp"
#include "ui/table_layout.hpp"
#include "ui/table_view.hpp"

namespace {

// Stands in for the browser launcher: every URL passed to open is kept in order in urls, and open
// answers with the fixed outcome given at construction, so tests can check both the success and
// the failure path.
class RecordingUrlOpener final : public UrlOpener {
  public:
    explicit RecordingUrlOpener(bool succeeds) : succeeds_(succeeds) {}
    bool open(const std::string& url) override {
        urls.push_back(url);
        return succeeds_;
    }
    std::vector<std::string> urls;

  private:
    bool succeeds_;
};

// Fixture whose members persist across frames, so a change one frame makes is visible to the next
// and to the assertions.
class TablePage : public testing::Test {
  protected:
    // Labels are looked up through translate, so forcing English makes find_text searches match;
    // TearDown sets German again after each test.
    void SetUp() override { CURRENT_LANGUAGE = Language::English; }
    void TearDown() override { CURRENT_LANGUAGE = Language::German; }

    // Captures this and the opener by reference, so the opener must outlive every frame that runs
    // the returned body.
    HeadlessImGui::Body body(UrlOpener& opener) {
        return [this, &opener](const FrameContext& frame) {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            // No decoration and no saved settings keep the window at the display origin with the
            // display's size, which the layout tests rely on when they subtract only the window
            // padding.
            ImGui::Begin("page", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                             ImGuiWindowFlags_NoSavedSettings);
            // One entry per frame: results.size() equals the number of frames run since the last
            // clear.
            results.push_back(show_table(frame, sensors, key_assignment_modal, playground_modal,
                                         settings_modal, config, config_path, simulation_enabled,
                                         opener));
            ImGui::End();
        };
    }

    HeadlessImGui ui;
    SensorList sensors;
    TreadGridConfig config;
    KeyAssignmentModal key_assignment_modal;
    PlaygroundModal playground_modal;
    SettingsModal settings_modal;
    std::atomic<bool> simulation_enabled = true;
    // Never written: only a language change in the settings dialog saves from
    // here.
    std::filesystem::path config_path =
        std::filesystem::temp_directory_path() / "table_page_test" / CONFIG_FILE_NAME;
    // Succeeding opener used by tests that never click the playground button.
    RecordingUrlOpener opener{true};
    std::vector<bool> results;
};

// A plate matches only on both ids, so plate 1 (module 0003) keeps its key while the offline plate
// 0 and live plate 2 take the new one.
TEST_F(TablePage, CapturedKeyReachesEveryPlateWithTheIdsAndTheSettings) {
    sensors = {make_plate("0001", "0002", false, U'a'), make_plate("0001", "0003", true, U's'),
               make_plate("0001", "0002", true, U'd')};
    key_assignment_modal = {"0001", "0002", true};
    ui.frame(body(opener));
    // Queued after the first frame, so only the second frame sees the key; that is why results
    // reads false, true, false.
    ui.key_down(KeyDown{'z'});
    ui.frames(2, body(opener));

    // Only the frame that consumed the key reports true; the third frame finds the modal closed
    // and reports false.
    EXPECT_EQ(results, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(key_assignment_modal.open);
    for (char32_t key : sensors[0].keys) EXPECT_EQ(key, U'z');
    for (char32_t key : sensors[2].keys) EXPECT_EQ(key, U'z');
    EXPECT_EQ(sensors[1].keys[0], U's');
    // The settings store the key as text under the joined receiver_module id.
    EXPECT_EQ(config.key_assignments.at("0001_0002"), "z");
}

TEST_F(TablePage, CapturedKeyForIdsWithoutAPlateStillEntersTheSettings) {
    sensors = {make_plate("0001", "0002", true, U'a')};
    key_assignment_modal = {"00FF", "0001", true};
    // The key is queued before the only frame, so that frame both captures it and reports true.
    ui.key_down(KeyDown{'7'});
    ui.frame(body(opener));
    EXPECT_EQ(results, std::vector<bool>{true});
    // The ids 00FF/0001 have no plate, yet the assignment is still saved and the existing plate is
    // left as it was.
    EXPECT_EQ(config.key_assignments.at("00FF_0001"), "7");
    EXPECT_EQ(sensors[0].keys[0], U'a');
}

TEST_F(TablePage, ConfirmedPlaygroundOpensThePageOnceWithoutChangingTheSettings) {
    // Runs with a browser that starts and one that fails, so the page must behave the same
    // whichever way open answers.
    for (const bool browser_starts : {true, false}) {
        SCOPED_TRACE(browser_starts);
        RecordingUrlOpener browser(browser_starts);
        sensors = {make_plate("0001", "0002", true, U'a')};
        playground_modal.open = true;
        // Results from the previous iteration are dropped so the count below covers only this one.
        results.clear();
        ui.frame(body(browser));
        const auto ok = ui.find_text(translate(TextKey::Ok));
        ASSERT_TRUE(ok);
        // The click lands on the centre of the Ok label found in the first frame; the two frames
        // after it let the modal close and show that no second open follows.
        ui.click(ok->rect.center(), body(browser));
        ui.frames(2, body(browser));

        // Exactly one URL, so the page opened once and never retried after a failed open.
        EXPECT_EQ(browser.urls, std::vector<std::string>{playground_url()});
        EXPECT_FALSE(playground_modal.open);
        // No frame reports true: confirming the playground leaves the settings unchanged.
        EXPECT_EQ(std::count(results.begin(), results.end(), true), 0);
    }
}

// Checks only the scheme and the path ending, not the host.
TEST(PlaygroundUrl, IsAnHttpsAddressOfThePlaygroundPage) {
    const std::string& url = playground_url();
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_TRUE(url.ends_with("/playground")) << url;
}

TEST_F(TablePage, LogoWatermarkLiesInTheLowerThirdUnderTheTable) {
    sensors = {make_plate("0001", "0002", true, U'a')};
    ui.frame(body(opener));
    // The watermark is the only rectangle filled with white at alpha 32, so it is found by colour.
    const auto tinted = filled_rects(IM_COL32(255, 255, 255, 32));
    ASSERT_EQ(tinted.size(), 1u);
    EXPECT_FLOAT_EQ(tinted[0].max.x - tinted[0].min.x, 150);
    EXPECT_FLOAT_EQ(tinted[0].max.y - tinted[0].min.y, 86);
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // The expected centre uses the 800 by 600 display minus the padding on both sides:
    // horizontally half the content width, vertically five sixths of the content height.
    EXPECT_FLOAT_EQ(tinted[0].center().x, (800 - 2 * padding.x) / 2);
    EXPECT_NEAR(tinted[0].center().y, 5 * (600 - 2 * padding.y) / 6, 1e-3);
}

TEST_F(TablePage, TableKeepsA30PointMarginAndTheBarStaysBelowIt) {
    sensors = {make_plate("0001", "0002", true, U'a')};
    ui.frame(body(opener));
    const auto heading = ui.find_text(translate(TextKey::Id));
    const auto settings = ui.find_text(translate(TextKey::Settings));
    ASSERT_TRUE(heading && settings);
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    EXPECT_FLOAT_EQ(heading->rect.min.x, padding.x + 30);
    // The heading sits 30 points in from the padding on both axes, moved down by (HEADER_HEIGHT -
    // 18) / 2 inside the header.
    EXPECT_FLOAT_EQ(heading->rect.min.y, padding.y + 30 + (HEADER_HEIGHT - 18) / 2);
    // The settings bar must start more than 24 points below the heading's bottom edge.
    EXPECT_GT(settings->rect.min.y, heading->rect.max.y + 24);
}

}  // namespace
