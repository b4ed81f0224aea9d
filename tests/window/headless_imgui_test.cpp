/*
 * Tests HeadlessImGui, which runs ImGui frames without a window on an 800 by 600 display. It
 * reports where windows and texts were drawn, feeds clicks and key presses, records repaint
 * wakeups and the light or dark look, and keeps a fake texture store. A body passed to frame or
 * click is called once for each frame drawn.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/headless_imgui.hpp"

namespace {

// Sets position and size before Begin so the window lands exactly there; the caller must call
// ImGui::End.
void fixed_window(const char* name, ImVec2 pos, ImVec2 size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
}

TEST(HeadlessImGui, ReportsWhereAWindowWasPlaced) {
    HeadlessImGui ui;
    ui.frame([](const FrameContext&) {
        fixed_window("panel", {100, 50}, {200, 120});
        ImGui::End();
    });
    const auto rect = ui.window_rect("panel");
    ASSERT_TRUE(rect.has_value());
    EXPECT_FLOAT_EQ(rect->min.x, 100);
    EXPECT_FLOAT_EQ(rect->min.y, 50);
    EXPECT_FLOAT_EQ(rect->width(), 200);
    EXPECT_FLOAT_EQ(rect->height(), 120);
    // A name never passed to Begin gives no rectangle.
    EXPECT_FALSE(ui.window_rect("never drawn").has_value());
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 800);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.y, 600);
}

TEST(HeadlessImGui, ClickOnAFoundLabelPressesItsButtonOnRelease) {
    HeadlessImGui ui;
    std::vector<bool> pressed;
    const auto body = [&](const FrameContext&) {
        fixed_window("buttons", {0, 0}, {800, 600});
        ImGui::SetCursorPos({300, 200});
        pressed.push_back(ImGui::Button("Abbrechen"));
        ImGui::End();
    };
    ui.frame(body);
    const auto label = ui.find_text("Abbrechen");
    ASSERT_TRUE(label.has_value());
    // The label's rectangle lies inside the button, to the right of and below the cursor set at
    // 300, 200.
    EXPECT_GT(label->rect.min.x, 300);
    EXPECT_GT(label->rect.min.y, 200);

    pressed.clear();
    // click draws four frames with the body, and the button reports a press only in the last, when
    // the mouse is released over it.
    ui.click(label->rect.center(), body);
    EXPECT_EQ(pressed, (std::vector<bool>{false, false, false, true}));

    pressed.clear();
    // A click at 10, 10 misses the button, so no frame reports a press.
    ui.click({10, 10}, body);
    EXPECT_EQ(pressed, (std::vector<bool>{false, false, false, false}));
}

TEST(HeadlessImGui, DrawnTextsKeepBlanksFontAndColour) {
    HeadlessImGui ui;
    ui.frame([&](const FrameContext& frame) {
        fixed_window("texts", {0, 0}, {800, 600});
        ImGui::TextUnformatted("Schwellenwert:  50 %");
        ImGui::PushFont(frame.heading_font);
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(200, 10, 20, 255));
        ImGui::TextUnformatted("• Interaktive Spiele");
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::TextUnformatted("Schließen");
        ImGui::End();
    });
    // find_text matches the whole drawn string exactly, with its two blanks and non-ASCII
    // characters, so spelling ß as ss finds nothing.
    const auto body_text = ui.find_text("Schwellenwert:  50 %");
    ASSERT_TRUE(body_text.has_value());
    EXPECT_EQ(body_text->font, ui.fonts().body);

    const auto heading = ui.find_text("• Interaktive Spiele");
    ASSERT_TRUE(heading.has_value());
    EXPECT_EQ(heading->font, ui.fonts().heading);
    // A height equal to HEADING_FONT_SIZE shows the pushed heading font was used, and the larger
    // min.y shows the heading was laid out below the body line.
    EXPECT_FLOAT_EQ(heading->rect.height(), HEADING_FONT_SIZE);
    EXPECT_EQ(heading->color, IM_COL32(200, 10, 20, 255));
    EXPECT_GT(heading->rect.min.y, body_text->rect.max.y);

    EXPECT_TRUE(ui.find_text("Schließen").has_value());
    EXPECT_FALSE(ui.find_text("Schliessen").has_value());
    EXPECT_TRUE(ui.fonts().from_file);
}

TEST(HeadlessImGui, KeyPressesReachOnlyTheNextFrameInOrder) {
    HeadlessImGui ui;
    std::vector<std::vector<std::int32_t>> seen;
    const auto body = [&](const FrameContext& frame) {
        std::vector<std::int32_t> codes;
        for (const KeyDown& key : frame.key_downs) codes.push_back(key.keycode);
        seen.push_back(codes);
    };
    // Both presses are queued before any frame and reach the first frame together in the order
    // given; the second frame sees none.
    ui.key_down(KeyDown{'q'});
    ui.key_down(KeyDown{KEY_ESCAPE});
    ui.frames(2, body);
    EXPECT_EQ(seen, (std::vector<std::vector<std::int32_t>>{{'q', KEY_ESCAPE}, {}}));
}

TEST(HeadlessImGui, RecordsRepaintsAndTheLook) {
    HeadlessImGui ui;
    bool dark_seen = false;
    ui.frame([&](const FrameContext& frame) {
        // Two requests in one frame give a single wakeup.
        frame.repaint.request_repaint();
        frame.repaint.request_repaint();
    });
    EXPECT_EQ(ui.repaint_wakeups(), 1);

    const ImVec4 light_background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    ui.set_dark(true);
    ui.frame([&](const FrameContext& frame) { dark_seen = frame.dark; });
    EXPECT_TRUE(dark_seen);
    // set_dark changes the style's window background, checked here on its red component.
    EXPECT_NE(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, light_background.x);
}

TEST(HeadlessImGui, FakeTexturesLiveAsLongAsTheirLastHandle) {
    HeadlessImGui ui;
    const std::vector<std::uint8_t> pixels(2 * 3 * 4, 0x80);
    TextureHandle kept;
    ui.frame([&](const FrameContext& frame) {
        // The pixel vector holds 2 × 3 × 4 bytes, which fits a 2 by 3 texture at four bytes per
        // pixel. Declaring 2 by 2 with the same bytes throws invalid_argument and adds no upload.
        kept = frame.textures.upload("usb_light_theme", 2, 3, pixels);
        // The copy is a second handle that ends with the body, so afterwards only kept holds the
        // texture.
        TextureHandle copy = kept;
        EXPECT_THROW(frame.textures.upload("bad", 2, 2, pixels), std::invalid_argument);
    });
    ASSERT_EQ(ui.textures().uploads().size(), 1u);
    EXPECT_EQ(ui.textures().uploads()[0].name, "usb_light_theme");
    EXPECT_EQ(kept->width(), 2);
    EXPECT_EQ(kept->height(), 3);
    EXPECT_EQ(ui.textures().alive_count(), 1);
    // Resetting the last handle releases the fake texture, bringing the alive count to 0.
    kept.reset();
    EXPECT_EQ(ui.textures().alive_count(), 0);
}

TEST(HeadlessImGui, StaysUsableAfterABodyThrowsInsideAWindow) {
    HeadlessImGui ui;
    // The body throws with a window still open, without End; the next frame must still draw, and
    // its text must still be found.
    EXPECT_THROW(ui.frame([](const FrameContext&) {
        fixed_window("half", {0, 0}, {100, 100});
        throw std::runtime_error("drawing failed");
    }),
                 std::runtime_error);
    ui.frame([](const FrameContext&) {
        fixed_window("whole", {10, 10}, {100, 100});
        ImGui::TextUnformatted("again");
        ImGui::End();
    });
    EXPECT_TRUE(ui.find_text("again").has_value());
}

}  // namespace
