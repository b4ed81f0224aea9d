/*
 * Checks KeyAssignmentModal drawn over the probe page in a headless 800 x 600 window with German
 * text. body() records what show returns in each frame, so tests can read the result frame by
 * frame. open_for_plate sets the receiver and module ids and opens the dialog. The tests check
 * that the full-window layer keeps clicks from the page, that the box is centred with title, grey
 * prompt and Cancel from top to bottom, that a pressed key is returned once with the ids and
 * closes the dialog in that frame, and that Cancel and Escape close it without a key.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dialogs/dialog_page.hpp"
#include "support/headless_imgui.hpp"
#include "ui/dialog_frame.hpp"
#include "ui/key_assignment_modal.hpp"

namespace {

class KeyAssignmentDialog : public ::testing::Test {
  protected:
    // These ids must come back unchanged in the returned KeyAssignment.
    void open_for_plate() {
        modal.receiver_id = "0AB3";
        modal.module_id = "0042";
        modal.open = true;
    }
    // One frame of the page with the dialog over it; what the dialog returned, frame by frame.
    HeadlessImGui::Body body() {
        return [this](const FrameContext& frame) {
            page.draw();
            results.push_back(modal.show(frame));
        };
    }

    ScopedLanguage language;
    HeadlessImGui ui;
    PageProbe page;
    KeyAssignmentModal modal;
    std::vector<std::optional<KeyAssignment>> results;
};

TEST_F(KeyAssignmentDialog, ClickOutsideTheBoxReachesNoWidgetBelow) {
    // With the dialog closed the probe must count the click, which shows that the later zero comes
    // from the dialog.
    ui.click(PageProbe::center(), body());
    ASSERT_EQ(page.clicks, 1) << "the probe must take a click while no dialog is open";

    open_for_plate();
    // The layer spans the window, so this click lands on it and not on the probe.
    ui.click(PageProbe::center(), body());
    EXPECT_EQ(page.clicks, 1);
    EXPECT_TRUE(modal.open);

    // The click on the layer did not lift it over its own box: Cancel still answers.
    const auto cancel = find_label(ui, "Abbrechen");
    ASSERT_TRUE(cancel.has_value());
    ui.click(cancel->rect.center(), body());
    EXPECT_FALSE(modal.open);
    EXPECT_EQ(page.clicks, 1);
}

TEST_F(KeyAssignmentDialog, BoxIsCentredOverTheWholeWindow) {
    open_for_plate();
    ui.frame(body());
    // The layer must cover the whole window exactly.
    const auto layer = ui.window_rect(KEY_ASSIGNMENT_LAYER_ID);
    ASSERT_TRUE(layer.has_value());
    EXPECT_FLOAT_EQ(layer->min.x, 0);
    EXPECT_FLOAT_EQ(layer->min.y, 0);
    EXPECT_FLOAT_EQ(layer->max.x, 800);
    EXPECT_FLOAT_EQ(layer->max.y, 600);

    const auto title = find_label(ui, "Taste zuweisen");
    const auto prompt = find_label(ui, "Drücken Sie eine Taste:");
    const auto cancel = find_label(ui, "Abbrechen");
    ASSERT_TRUE(title && prompt && cancel);
    EXPECT_EQ(title->font, ui.fonts().heading);
    // 400 is the horizontal middle of the 800-point window.
    EXPECT_NEAR(title->rect.center().x, 400, 1);
    EXPECT_NEAR(prompt->rect.center().x, 400, 1);
    // Cancel stands at the right end of the 280-point content, 12 points inside the box.
    EXPECT_GT(cancel->rect.min.x, 400);
    // Content 280 points wide, centred at 400, ends at 400 + 140 = 540.
    EXPECT_LT(cancel->rect.max.x, 400 + 140);
    EXPECT_LT(title->rect.max.y, prompt->rect.min.y);
    EXPECT_LT(prompt->rect.max.y, cancel->rect.min.y);
}

TEST_F(KeyAssignmentDialog, PromptIsGreyForTheLook) {
    struct LookCase {
        bool dark;
        ImU32 color;
    };
    // The prompt is drawn in grey 100 in the light look and grey 160 in the dark look.
    for (const LookCase& look : {LookCase{false, IM_COL32(100, 100, 100, 255)},
                                 LookCase{true, IM_COL32(160, 160, 160, 255)}}) {
        SCOPED_TRACE(look.dark ? "dark" : "light");
        // The look is switched before the dialog is opened and drawn for that case.
        ui.set_dark(look.dark);
        open_for_plate();
        ui.frame(body());
        const auto prompt = find_label(ui, "Drücken Sie eine Taste:");
        ASSERT_TRUE(prompt.has_value());
        EXPECT_EQ(prompt->color, look.color);
    }
}

TEST_F(KeyAssignmentDialog, TakenKeyIsReturnedWithTheIdsAndClosesInItsFrame) {
    open_for_plate();
    ui.frame(body());
    ui.key_down(KeyDown{'g'});
    // The 'g' queued before this frame is read by this frame's show, so results[1] holds it.
    ui.frame(body());
    ui.key_down(KeyDown{'h'});
    // 'h' comes after the dialog closed, so results[2] must stay empty.
    ui.frame(body());

    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].has_value());
    ASSERT_TRUE(results[1].has_value());
    EXPECT_EQ(results[1]->receiver_id, "0AB3");
    EXPECT_EQ(results[1]->module_id, "0042");
    EXPECT_EQ(results[1]->key, U'g');
    EXPECT_FALSE(results[2].has_value()) << "a closed dialog reads no keys";
    EXPECT_FALSE(modal.open);
    EXPECT_FALSE(find_label(ui, "Taste zuweisen").has_value());
}

TEST_F(KeyAssignmentDialog, CancelAndEscapeCloseWithoutAKey) {
    open_for_plate();
    ui.frame(body());
    // Escape alone must close the dialog.
    ui.key_down(KeyDown{KEY_ESCAPE});
    ui.frame(body());
    EXPECT_FALSE(modal.open);

    open_for_plate();
    ui.frame(body());
    const auto cancel = find_label(ui, "Abbrechen");
    ASSERT_TRUE(cancel.has_value());
    ui.click(cancel->rect.center(), body());
    EXPECT_FALSE(modal.open);

    // Every frame of both rounds must have returned no key.
    for (const auto& result : results) EXPECT_FALSE(result.has_value());
}

}  // namespace
