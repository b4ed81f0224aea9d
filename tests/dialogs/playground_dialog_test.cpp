/*
 * Drives a PlaygroundModal beneath a PageProbe page in a headless ImGui frame loop, and checks
 * what its buttons return and where its texts are drawn. Each frame runs body(), which draws the
 * page and then the modal and appends show()'s result, so confirmations holds one entry per frame.
 * confirmed_frames counts the true entries, so a confirmation reported on more than one frame
 * would count twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dialogs/dialog_page.hpp"
#include "support/headless_imgui.hpp"
#include "ui/playground_modal.hpp"

namespace {

class PlaygroundDialog : public ::testing::Test {
  protected:
    HeadlessImGui::Body body() {
        return [this](const FrameContext& frame) {
            page.draw();
            confirmations.push_back(modal.show(frame));
        };
    }
    // One frame is drawn first so the label's rectangle exists to click; the two frames after the
    // click let a confirmation that lingers on later frames show up in the count.
    void click_text(const char* text) {
        ui.frame(body());
        const auto found = find_label(ui, text);
        ASSERT_TRUE(found.has_value()) << text;
        ui.click(found->rect.center(), body());
        ui.frames(2, body());
    }
    long confirmed_frames() const {
        return std::count(confirmations.begin(), confirmations.end(), true);
    }

    ScopedLanguage language;
    HeadlessImGui ui;
    PageProbe page;
    PlaygroundModal modal{true};
    std::vector<bool> confirmations;
};

TEST_F(PlaygroundDialog, OkConfirmsExactlyOnceAndCloses) {
    click_text("Okay");
    EXPECT_EQ(confirmed_frames(), 1);
    EXPECT_FALSE(modal.open);
    // Confirming must not ask for a repaint.
    EXPECT_EQ(ui.repaint_wakeups(), 0);
}

TEST_F(PlaygroundDialog, CancelClosesWithoutConfirming) {
    click_text("Abbrechen");
    EXPECT_EQ(confirmed_frames(), 0);
    EXPECT_FALSE(modal.open);
}

TEST_F(PlaygroundDialog, BulletLineAndButtonsStartFromTheContentsLeftEdge) {
    ui.frame(body());
    // The 300-point content box begins 20 points inside the frame at (250, 75).
    const float content_left = 270;
    // The centre of the 300-point box: 270 + 300 / 2 = 420.
    const float content_center = 420;
    const auto heading = find_label(ui, "TREADgrid Playground");
    const auto bullet = find_label(ui, "• Interaktive Spiele");
    const auto cancel = find_label(ui, "Abbrechen");
    const auto ok = find_label(ui, "Okay");
    ASSERT_TRUE(heading && bullet && cancel && ok);
    EXPECT_EQ(heading->font, ui.fonts().heading);
    EXPECT_NEAR(heading->rect.center().x, content_center, 1);
    // The bullet line is indented 20 points past the content's left edge, at 290.
    EXPECT_NEAR(bullet->rect.min.x, content_left + 20, 0.5f);
    // Cancel is 100 points wide and starts at the same indent, so its centre is 270 + 20 + 50 =
    // 340.
    EXPECT_NEAR(cancel->rect.center().x, content_left + 20 + 50, 1);
    // Okay follows Cancel after ImGui's item spacing plus 16 extra points.
    const float gap = ImGui::GetStyle().ItemSpacing.x + 16;
    EXPECT_NEAR(ok->rect.center().x, content_left + 20 + 100 + gap + 50, 1);
}

TEST_F(PlaygroundDialog, LongLabelsWrapInsideTheBoxWithCentredLines) {
    ui.frame(body());
    for (const DrawnText& text : ui.drawn_texts()) {
        if (text.rect.min.y < 75) continue;  // the page's probe
        SCOPED_TRACE(text.text);
        // Every text must lie within the box, from 270 to 270 + 300 = 570, to half a point.
        EXPECT_GE(text.rect.min.x, 270 - 0.5f);
        EXPECT_LE(text.rect.max.x, 570 + 0.5f);
    }
    std::vector<DrawnText> lines;
    for (const DrawnText& text : ui.drawn_texts()) {
        if (text.text.find("Entdecken") == 0 ||
            text.text.find("Aktivitäten") != std::string::npos) {
            lines.push_back(text);
        }
    }
    // The wrapped games line shows up as two drawn pieces, one starting with Entdecken and one
    // holding Aktivitäten, and each must be centred on 420.
    ASSERT_EQ(lines.size(), 2u) << "the German games line is wider than the box";
    for (const DrawnText& line : lines) EXPECT_NEAR(line.rect.center().x, 420, 1);
}

}  // namespace
