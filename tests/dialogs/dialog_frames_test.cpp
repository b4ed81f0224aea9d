/*
 * Checks the settings and playground dialogs, which share a backdrop and frame, in a headless 800
 * x 600 window with German text. Each test loops over FIXED_DIALOGS and draws the probe page first
 * and then the one dialog. The tests check that the frame stands at its fixed place and that the
 * backdrop is a single fill of the whole window whose draw commands are never clipped to less.
 * They also check that a click on the page still reaches it, that Escape leaves the dialog open,
 * and that only its close button shuts it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_page.hpp"
#include "support/headless_imgui.hpp"
#include "table/filled_rects.hpp"
#include "ui/dialog_frame.hpp"
#include "ui/playground_modal.hpp"
#include "ui/settings_modal.hpp"

namespace {

// The settings and playground dialogs share their backdrop and frame.
struct FixedDialog {
    const char* name;
    const char* window_id;
    ImVec2 top_left;
    ImVec2 bottom_right;
    // The label of the button that closes this dialog, in German.
    const char* close_text;
};

// Where the draw commands that paint vertices of this colour may paint: their clip rectangles.
std::vector<ImVec4> clip_rects_painting(ImU32 color) {
    // Walks every draw command's indices and records its clip rectangle once, at the first vertex
    // of the colour; commands that never paint it add nothing.
    std::vector<ImVec4> clips;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        const ImDrawList& draw = *data->CmdLists[list];
        for (const ImDrawCmd& command : draw.CmdBuffer) {
            for (unsigned i = 0; i < command.ElemCount; ++i) {
                const ImDrawIdx index = draw.IdxBuffer[static_cast<int>(command.IdxOffset + i)];
                // Indices count from the command's own vertex offset, so VtxOffset is added before
                // looking up the vertex.
                if (draw.VtxBuffer[static_cast<int>(command.VtxOffset + index)].col == color) {
                    clips.push_back(command.ClipRect);
                    break;
                }
            }
        }
    }
    return clips;
}

// Both dialogs share the left and right edges 250 and 590 and differ in height.
const std::vector<FixedDialog> FIXED_DIALOGS = {
    {"settings", SETTINGS_WINDOW_ID, {250, 200}, {590, 440}, "Schließen"},
    {"playground", PLAYGROUND_WINDOW_ID, {250, 75}, {590, 565}, "Abbrechen"},
};

class FixedDialogs : public ::testing::Test {
  protected:
    HeadlessImGui::Body body(const FixedDialog& dialog) {
        const std::string name = dialog.name;
        // The name is copied into the body, so the body does not depend on the caller's
        // FixedDialog reference.
        return [this, name](const FrameContext& frame) {
            page.draw();
            if (name == "settings") {
                settings.show(frame, config, "unused/treadgrid_config.json");
            } else {
                playground.show(frame);
            }
        };
    }
    bool is_open(const FixedDialog& dialog) const {
        return std::string(dialog.name) == "settings" ? settings.open : playground.open;
    }

    ScopedLanguage language;
    HeadlessImGui ui;
    PageProbe page;
    // Both modals start open.
    SettingsModal settings{true};
    PlaygroundModal playground{true};
    TreadGridConfig config;
};

TEST_F(FixedDialogs, FrameStandsAtItsFixedPlaceIn800x600) {
    for (const FixedDialog& dialog : FIXED_DIALOGS) {
        SCOPED_TRACE(dialog.name);
        ui.frame(body(dialog));
        const auto frame = ui.window_rect(dialog.window_id);
        ASSERT_TRUE(frame.has_value());
        // The top-left corner must match exactly; the far corner is allowed 1 point.
        EXPECT_FLOAT_EQ(frame->min.x, dialog.top_left.x);
        EXPECT_FLOAT_EQ(frame->min.y, dialog.top_left.y);
        // Content box plus the 20-point margin on each side.
        EXPECT_NEAR(frame->max.x, dialog.bottom_right.x, 1);
        EXPECT_NEAR(frame->max.y, dialog.bottom_right.y, 1);
    }
}

// The fill alone spanning the window is not enough: a clip rectangle inside the window's
// padding or border leaves bright bands at its edges.
TEST_F(FixedDialogs, BackdropDimsTheWholeWindowUpToItsEdges) {
    for (const FixedDialog& dialog : FIXED_DIALOGS) {
        SCOPED_TRACE(dialog.name);
        ui.frame(body(dialog));
        const auto backdrop = filled_rects(BACKDROP_COLOR);
        // Exactly one filled rectangle has the backdrop colour, and it covers 0,0 to 800,600.
        ASSERT_EQ(backdrop.size(), 1u);
        EXPECT_EQ(backdrop[0].min.x, 0);
        EXPECT_EQ(backdrop[0].min.y, 0);
        EXPECT_EQ(backdrop[0].max.x, 800);
        EXPECT_EQ(backdrop[0].max.y, 600);
        const auto clips = clip_rects_painting(BACKDROP_COLOR);
        ASSERT_FALSE(clips.empty());
        for (const ImVec4& clip : clips) {
            // The clip rectangle is left, top, right, bottom in x, y, z, w, and must reach past
            // each window edge.
            EXPECT_LE(clip.x, 0);
            EXPECT_LE(clip.y, 0);
            EXPECT_GE(clip.z, 800);
            EXPECT_GE(clip.w, 600);
        }
    }
}

TEST_F(FixedDialogs, PageBelowTheBackdropStillTakesClicksAndTheDialogStaysOpen) {
    for (const FixedDialog& dialog : FIXED_DIALOGS) {
        SCOPED_TRACE(dialog.name);
        // The page probe is shared across the loop, so its count is reset for each dialog.
        page.clicks = 0;
        ui.click(PageProbe::center(), body(dialog));
        EXPECT_EQ(page.clicks, 1);
        // Escape must not close these dialogs.
        ui.key_down(KeyDown{KEY_ESCAPE});
        ui.frame(body(dialog));
        EXPECT_TRUE(is_open(dialog));

        // Still in front of the page that took the click.
        const auto close = find_label(ui, dialog.close_text);
        ASSERT_TRUE(close.has_value());
        ui.click(close->rect.center(), body(dialog));
        EXPECT_FALSE(is_open(dialog));
        // The click on the close button must not also count as a click on the page.
        EXPECT_EQ(page.clicks, 1);
    }
}

}  // namespace
