/*
 * Drives build_table through headless ImGui frames and checks what it draws, texts found by their
 * string and filled rectangles found by their colour, and what it writes to the plates and the
 * config. Each frame draws the table in a full-screen undecorated window at TABLE_ORIGIN within
 * TABLE_AREA, and appends build_table's changed flag to changed_frames, so tests can check exactly
 * which frames reported a change. Mouse input is staged over frames: move, frame, press, frame, so
 * the widget is hovered in one frame before the press arrives in the next. ScrolledTable adds
 * forty rows to test scrolling, and the last two tests place the watermark inside windows of
 * various sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "module/i18n.hpp"
#include "support/headless_imgui.hpp"
#include "support/test_plates.hpp"
#include "table/filled_rects.hpp"
#include "ui/table_layout.hpp"
#include "ui/table_watermark.hpp"

namespace {

// The table's top-left corner and size in screen coordinates, 724 by 480, so its right edge lies
// at x 762 and its bottom at y 518.
const ImVec2 TABLE_ORIGIN{38, 38};
const ImVec2 TABLE_AREA{724, 480};

// plate.values[6] is set to the largest reading, 127 unless given.
SensorPlate live_plate(const std::string& receiver, const std::string& module, char32_t key,
                       std::uint8_t largest_reading = 127) {
    SensorPlate plate = make_plate(receiver, module, true, key);
    plate.values[6] = largest_reading;
    return plate;
}

void page_window() {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
}

class TableFrames : public testing::Test {
  protected:
    // Texts such as "Assign Key" and "ID" are looked up in English; TearDown sets the global
    // language to German again.
    void SetUp() override { CURRENT_LANGUAGE = Language::English; }
    void TearDown() override { CURRENT_LANGUAGE = Language::German; }

    void draw(const FrameContext& frame) {
        page_window();
        ImGui::SetCursorScreenPos(TABLE_ORIGIN);
        // Reset before each call so every entry of changed_frames reflects that frame alone.
        changed = false;
        build_table(frame, TABLE_AREA, sensors, config, changed, modal);
        ImGui::End();
        changed_frames.push_back(changed);
    }

    HeadlessImGui::Body body() {
        return [this](const FrameContext& frame) { draw(frame); };
    }

    std::vector<DrawnText> texts_equal_to(const std::string& text) {
        std::vector<DrawnText> found;
        // Matches are sorted by their top edge, so index 0 is the topmost row's text.
        for (DrawnText& drawn : ui.drawn_texts()) {
            if (drawn.text == text) found.push_back(std::move(drawn));
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.rect.min.y < b.rect.min.y; });
        return found;
    }

    HeadlessImGui ui;
    SensorList sensors;
    TreadGridConfig config;
    KeyAssignmentModal modal;
    bool changed = false;
    std::vector<bool> changed_frames;
};

// The expectations fit a slider showing (threshold − 127) / 128 as a percentage: 180 gives 41 %,
// 255 gives 100 % and 127 gives 0 %.
TEST_F(TableFrames, ThresholdDragWritesThePlateAndTheSettingsInEveryChangedFrame) {
    sensors = {live_plate("0001", "0002", U'a')};
    ui.frame(body());
    const auto slider_text = ui.find_text("41 %");
    ASSERT_TRUE(slider_text);
    EXPECT_TRUE(config.thresholds.empty());

    ui.move_mouse(slider_text->rect.center());
    ui.frame(body());
    ui.press_mouse();
    ui.frame(body());
    // The table's right edge lies past the slider's end, so the drag clamps to the maximum, 255.
    ui.move_mouse({TABLE_ORIGIN.x + TABLE_AREA.x, slider_text->rect.center().y});
    // Only the frames from the drag on are recorded.
    changed_frames.clear();
    ui.frame(body());
    EXPECT_EQ(changed_frames, std::vector<bool>{true});
    for (std::uint8_t threshold : sensors[0].thresholds) EXPECT_EQ(threshold, 255);
    EXPECT_EQ(config.thresholds.at("0001_0002"), 255);

    ui.frame(body());  // held without moving: nothing changes
    ui.move_mouse({0, slider_text->rect.center().y});
    ui.frame(body());
    // Three frames: the drag to the right, the frame held still, and the drag to the left edge of
    // the screen, which clamps to 127.
    EXPECT_EQ(changed_frames, (std::vector<bool>{true, false, true}));
    for (std::uint8_t threshold : sensors[0].thresholds) EXPECT_EQ(threshold, 127);
    EXPECT_EQ(config.thresholds.at("0001_0002"), 127);
    ui.release_mouse();
    ui.frame(body());
    EXPECT_TRUE(ui.find_text("0 %"));
}

TEST_F(TableFrames, AssignKeyOpensTheDialogWithThatRowsIds) {
    sensors = {live_plate("0001", "0002", U'a'), live_plate("00FF", "0010", U's')};
    // A key assignment with no live plate adds a third, offline row, whose lower-case receiver id
    // comes back unchanged in the dialog.
    config.key_assignments["00ab_0001"] = "d";  // an offline row sorts last
    ui.frame(body());
    const auto buttons = texts_equal_to("Assign Key");
    ASSERT_EQ(buttons.size(), 3u);

    ui.click(buttons[1].rect.center(), body());
    EXPECT_TRUE(modal.open);
    EXPECT_EQ(modal.receiver_id, "00FF");
    EXPECT_EQ(modal.module_id, "0010");
    // Five entries: the first frame plus the frames of the click; opening the dialog never counts
    // as a change.
    EXPECT_EQ(changed_frames, (std::vector<bool>{false, false, false, false, false}));

    ui.click(buttons[2].rect.center(), body());
    EXPECT_EQ(modal.receiver_id, "00ab");
    EXPECT_EQ(modal.module_id, "0001");
}

TEST_F(TableFrames, HeaderAndRowHeightsStripesAndSelection) {
    sensors = {live_plate("0001", "0001", U'a', 200), live_plate("0001", "0002", U'b'),
               live_plate("0001", "0003", U'c')};
    ui.frame(body());
    const auto heading = ui.find_text("ID");
    const auto first = ui.find_text("0001 0001");
    const auto second = ui.find_text("0001 0002");
    const auto third = ui.find_text("0001 0003");
    ASSERT_TRUE(heading && first && second && third);
    EXPECT_EQ(heading->font, ui.fonts().heading);
    EXPECT_FLOAT_EQ(first->rect.min.y - heading->rect.min.y, HEADER_HEIGHT);
    EXPECT_FLOAT_EQ(second->rect.min.y - first->rect.min.y, 24);
    EXPECT_FLOAT_EQ(third->rect.min.y - second->rect.min.y, 24);

    const float body_top = TABLE_ORIGIN.y + HEADER_HEIGHT;
    // Exactly one rectangle in the selection colour, one 24-point row tall, spanning the full
    // table width at the top of the body.
    const auto selection = filled_rects(IM_COL32(112, 112, 112, 255));
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_FLOAT_EQ(selection[0].min.y, body_top);
    EXPECT_FLOAT_EQ(selection[0].max.y, body_top + 24);
    EXPECT_FLOAT_EQ(selection[0].min.x, TABLE_ORIGIN.x);
    EXPECT_FLOAT_EQ(selection[0].max.x, TABLE_ORIGIN.x + TABLE_AREA.x);

    std::vector<float> stripe_tops;
    for (const FilledRect& rect : filled_rects(stripe_color(false))) {
        stripe_tops.push_back(rect.min.y);
    }
    // Stripes lie on the first and third rows, 48 points apart, two rows of 24.
    EXPECT_EQ(stripe_tops, (std::vector<float>{body_top, body_top + 48}));
}

TEST_F(TableFrames, SelectedRowTextsTakeTheSelectionColourUnlessTheyHaveTheirOwn) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        ui.set_dark(dark);
        sensors = {live_plate("0001", "0001", U'a', 255), live_plate("0001", "0002", U'a')};
        ui.frame(body());
        const ImU32 selection_text =
            dark ? IM_COL32(192, 222, 255, 255) : IM_COL32(0, 83, 125, 255);
        // Read after the frame, so it is the normal text colour of the theme just set.
        const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);

        EXPECT_EQ(ui.find_text("0001 0001")->color, IM_COL32(255, 255, 255, 255));
        // The first plate's reading 255 is shown as "100 %" in its row.
        EXPECT_EQ(ui.find_text("100 %")->color, selection_text);
        EXPECT_EQ(texts_equal_to("41 %").at(0).color, selection_text);
        EXPECT_EQ(texts_equal_to("Assign Key").at(0).color, selection_text);
        const auto keys = texts_equal_to("a");
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].color, IM_COL32(255, 255, 255, 255));
        // The key texts keep their own colours in both themes: white in the selected row, red in
        // the other.
        EXPECT_EQ(keys[1].color, IM_COL32(255, 100, 100, 255));

        EXPECT_EQ(ui.find_text("0001 0002")->color, text);
        EXPECT_EQ(ui.find_text("0 %")->color, text);
        EXPECT_EQ(texts_equal_to("Assign Key").at(1).color, text);
    }
}

TEST_F(TableFrames, AssignButtonStands120PointsBeforeTheTablesRightEdge) {
    sensors = {live_plate("0001", "0002", U'a')};
    for (const Language language : {Language::German, Language::English}) {
        CURRENT_LANGUAGE = language;
        ui.frame(body());
        const std::string label = translate(TextKey::AssignKey);
        // Texts on one line may come back joined, so the label is found by its end.
        const auto texts = ui.drawn_texts();
        const auto button = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& text) {
            return text.text.ends_with(label);
        });
        ASSERT_NE(button, texts.end());
        // The label's left edge is the text's right edge minus the label's width; taking off
        // FramePadding.x gives the button's left edge, expected at 38 + 724 − 120 = 642.
        const float label_left = button->rect.max.x - ImGui::CalcTextSize(label.c_str()).x;
        EXPECT_FLOAT_EQ(label_left - ImGui::GetStyle().FramePadding.x,
                        TABLE_ORIGIN.x + TABLE_AREA.x - 120);
    }
}

TEST_F(TableFrames, ThresholdColumnKeepsItsMinimumWidthInBothLanguages) {
    sensors = {live_plate("0001", "0002", U'a')};
    for (const Language language : {Language::German, Language::English}) {
        CURRENT_LANGUAGE = language;
        ui.frame(body());
        const auto threshold_heading = ui.find_text(translate(TextKey::Threshold));
        const auto key_heading = ui.find_text(translate(TextKey::Key));
        ASSERT_TRUE(threshold_heading && key_heading);
        // The threshold column must be at least 195 points wide, measured between the two
        // headings' left edges.
        EXPECT_GE(key_heading->rect.min.x - threshold_heading->rect.min.x, 195);
    }
}

TEST_F(TableFrames, BodyScrollsUnderTheHeaderOnlyWhenItsRowsDoNotFit) {
    for (int module = 1; module <= 3; ++module) {
        sensors.push_back(live_plate("0001", std::to_string(1000 + module), U'a'));
    }
    // Two frames, as the scroll bar follows the content size measured in the frame before.
    ui.frames(2, body());
    EXPECT_TRUE(filled_rects(ImGui::GetColorU32(ImGuiCol_ScrollbarBg)).empty());

    for (int module = 4; module <= 40; ++module) {
        sensors.push_back(live_plate("0001", std::to_string(1000 + module), U'a'));
    }
    ui.frames(2, body());
    EXPECT_FALSE(filled_rects(ImGui::GetColorU32(ImGuiCol_ScrollbarBg)).empty());
    EXPECT_TRUE(ui.find_text("ID"));
    EXPECT_TRUE(ui.find_text("0001 1001"));
    // With forty rows the header still shows and the first row is in view, but the fortieth lies
    // below the body.
    EXPECT_FALSE(ui.find_text("0001 1040"));
}

// Forty rows, "0001 1001" to "0001 1040", of which the body shows about eighteen.
class ScrolledTable : public TableFrames {
  protected:
    void SetUp() override {
        TableFrames::SetUp();
        for (int module = 1001; module <= 1040; ++module) {
            sensors.push_back(live_plate("0001", std::to_string(module), U'a'));
        }
    }

    // Row numbers and texts of the rows whose identity text is drawn, top down.
    std::vector<std::pair<int, DrawnText>> rows_in_view() {
        std::vector<std::pair<int, DrawnText>> rows;
        for (DrawnText& text : ui.drawn_texts()) {
            // Identity texts are nine characters, "0001 1001" to "0001 1040"; "0001 1017" becomes
            // row 16.
            if (text.text.size() == 9 && text.text.starts_with("0001 10")) {
                rows.emplace_back(std::stoi(text.text.substr(5)) - 1001, std::move(text));
            }
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second.rect.min.y < b.second.rect.min.y;
        });
        return rows;
    }

    // The body runs from the header's bottom to the table's bottom edge at y 518.
    const float body_top = TABLE_ORIGIN.y + HEADER_HEIGHT;
    const float body_bottom = TABLE_ORIGIN.y + TABLE_AREA.y;
};

TEST_F(ScrolledTable, RowsInViewKeepTheirOrderPlacesAndStripesWhereverTheBodyIsScrolled) {
    ui.frames(2, body());
    const auto unscrolled = rows_in_view();
    ASSERT_FALSE(unscrolled.empty());
    ASSERT_EQ(unscrolled[0].first, 0);
    // Where an identity text stands in its row.
    const float text_offset = unscrolled[0].second.rect.min.y - body_top;
    // The scroll bar's middle, half its width inside the table's right edge.
    const float scrollbar_x = TABLE_ORIGIN.x + TABLE_AREA.x - ImGui::GetStyle().ScrollbarSize / 2;

    std::set<int> first_rows;
    for (const float track : {0.55f, 0.98f, 0.15f, 0.62f}) {
        SCOPED_TRACE(track);
        // A click on the scroll bar's track scrolls there; the frame after it holds nothing.
        ui.click({scrollbar_x, body_top + track * (TABLE_AREA.y - HEADER_HEIGHT)}, body());
        ui.frame(body());
        const auto rows = rows_in_view();
        ASSERT_GE(rows.size(), 15u);
        first_rows.insert(rows[0].first);

        const auto stripes = filled_rects(stripe_color(false));
        // A row half under the header has its stripe cut at the header's edge.
        const auto striped = [&](float y) {
            return std::any_of(stripes.begin(), stripes.end(), [&](const FilledRect& rect) {
                return rect.min.y <= y && y < rect.max.y;
            });
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& [number, text] = rows[i];
            SCOPED_TRACE(text.text);
            EXPECT_EQ(number, rows[0].first + static_cast<int>(i));
            // Rows keep a 24-point pitch whatever the scroll position.
            EXPECT_FLOAT_EQ(text.rect.min.y - rows[0].second.rect.min.y, 24.0f * i);
            // The table's first row is striped, then every second one.
            const float row_middle = text.rect.min.y - text_offset + 12;
            EXPECT_EQ(striped(std::clamp(row_middle, body_top + 1, body_bottom - 1)),
                      number % 2 == 0);
        }
    }
    // Four clicks at different track positions must have left four different first rows, so each
    // click scrolled.
    EXPECT_EQ(first_rows.size(), 4u);
}

TEST_F(ScrolledTable, SliderHeldWhileItsRowLeavesTheViewGoesOnSettingItsPlate) {
    // Replaces the forty rows with one plate, so its slider starts in view.
    sensors = {live_plate("0002", "0001", U'a')};
    ui.frame(body());
    const auto slider_text = ui.find_text("41 %");
    ASSERT_TRUE(slider_text);
    ui.move_mouse(slider_text->rect.center());
    ui.frame(body());
    ui.press_mouse();
    ui.frame(body());

    // New plates sort in before it and push its row below the body's end.
    for (int module = 1001; module <= 1040; ++module) {
        sensors.push_back(live_plate("0001", std::to_string(module), U'a'));
    }
    ui.frame(body());
    ASSERT_FALSE(ui.find_text("0002 0001"));
    changed_frames.clear();
    // The row is out of view, yet the drag still reaches the maximum, 255.
    ui.move_mouse({TABLE_ORIGIN.x + TABLE_AREA.x, slider_text->rect.center().y});
    ui.frame(body());
    EXPECT_EQ(changed_frames, std::vector<bool>{true});
    for (std::uint8_t threshold : sensors[0].thresholds) EXPECT_EQ(threshold, 255);
    EXPECT_EQ(config.thresholds, (std::map<std::string, std::uint8_t>{{"0002_0001", 255}}));
    // sensors[0] is still the held plate, since the new plates were appended; every other plate
    // keeps 180 and the config holds only the held plate's entry.
    for (std::size_t i = 1; i < sensors.size(); ++i) EXPECT_EQ(sensors[i].thresholds[0], 180);

    ui.release_mouse();
    ui.frames(2, body());
    // After the release the two further frames change nothing.
    EXPECT_EQ(changed_frames, (std::vector<bool>{true, false, false}));
}

TEST(TableWatermark, CentredAtHalfTheWidthAndFiveSixthsOfTheHeightWhereverTheRegionIs) {
    HeadlessImGui ui;
    // An opaque white 150 by 86 RGBA logo.
    const std::vector<std::uint8_t> pixels(150 * 86 * 4, 255);
    const TextureHandle logo = ui.textures().upload("treadgrid_logo_light_theme", 150, 86, pixels);
    for (const auto& placement :
         {std::pair{ImVec2{0, 0}, ImVec2{800, 600}}, std::pair{ImVec2{120, 70}, ImVec2{500, 400}},
          std::pair{ImVec2{300, 10}, ImVec2{100, 580}}}) {
        const ImVec2 position = placement.first;
        const ImVec2 size = placement.second;
        ImVec2 region;
        ui.frame([&](const FrameContext&) {
            ImGui::SetNextWindowPos(position);
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("region", nullptr, ImGuiWindowFlags_NoDecoration);
            region =
                ImVec2(ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x,
                       ImGui::GetWindowContentRegionMax().y - ImGui::GetWindowContentRegionMin().y);
            draw_watermark(logo);
            ImGui::End();
        });
        // The content region is the window's width less its padding on both sides.
        EXPECT_FLOAT_EQ(region.x, size.x - 2 * ImGui::GetStyle().WindowPadding.x);

        const auto tinted = filled_rects(IM_COL32(255, 255, 255, 32));
        ASSERT_EQ(tinted.size(), 1u);
        EXPECT_FLOAT_EQ(tinted[0].center().x, region.x / 2);
        // Five sixths of the height is not exact in floats, hence the tolerance.
        EXPECT_NEAR(tinted[0].center().y, 5 * region.y / 6, 1e-3);
        // The tinted quad is drawn at the logo's own width, 150 points.
        EXPECT_FLOAT_EQ(tinted[0].max.x - tinted[0].min.x, 150);
    }
}

TEST(TableWatermark, LeftOutWithoutALogo) {
    HeadlessImGui ui;
    ui.frame([&](const FrameContext&) {
        page_window();
        draw_watermark(std::nullopt);
        ImGui::End();
    });
    // Without a logo no tinted quad is drawn at all.
    EXPECT_TRUE(filled_rects(IM_COL32(255, 255, 255, 32)).empty());
}

}  // namespace
