/*
 * Tests sign_draw, which turns ImGui draw data and a texture upload count into a DrawSignature.
 * One fixed scene drawn in a headless ImGui must sign the same every frame. Any change to its
 * text, colour, bar width, clip rectangle, upload count or light or dark look must sign
 * differently.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/window/window_draw_signature.hpp"
#include "support/headless_imgui.hpp"

namespace {

// The reference scene; each case below changes one field of it.
struct Scene {
    std::string label = "0001 1001  42 %";
    ImU32 bar_color = IM_COL32(0, 120, 0, 255);
    float bar_width = 200;
    ImVec4 clip = {0, 0, 800, 600};
};

// uploads is passed to sign_draw with the draw data; every case leaves it at 7 except the one that
// tests a new upload.
DrawSignature draw(HeadlessImGui& ui, const Scene& scene, std::uint64_t uploads = 7) {
    ui.frame([&](const FrameContext&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({800, 600});
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted(scene.label.c_str());
        ImDrawList& list = *ImGui::GetWindowDrawList();
        list.PushClipRect({scene.clip.x, scene.clip.y}, {scene.clip.z, scene.clip.w});
        list.AddRectFilled({10, 40}, {10 + scene.bar_width, 60}, scene.bar_color);
        list.PopClipRect();
        ImGui::End();
    });
    return sign_draw(*ImGui::GetDrawData(), uploads);
}

TEST(DrawSignature, TheSameSceneSignsTheSameEveryFrame) {
    HeadlessImGui ui;
    const DrawSignature first = draw(ui, Scene{});
    EXPECT_EQ(draw(ui, Scene{}), first);
    EXPECT_EQ(draw(ui, Scene{}), first);
    EXPECT_GT(first.bytes, 0u);
}

TEST(DrawSignature, AnyVisibleChangeSignsDifferently) {
    struct Case {
        const char* what;
        Scene scene;
        std::uint64_t uploads;
    };
    Scene text;
    text.label = "0001 1001  43 %";
    Scene color;
    color.bar_color = IM_COL32(0, 121, 0, 255);
    Scene width;
    width.bar_width = 201;
    Scene clip;
    clip.clip = {0, 0, 800, 50};
    HeadlessImGui ui;
    const DrawSignature reference = draw(ui, Scene{});
    for (const Case& c :
         {Case{"text", text, 7}, Case{"colour", color, 7}, Case{"geometry", width, 7},
          Case{"clip rectangle", clip, 7}, Case{"a texture uploaded since", Scene{}, 8}}) {
        EXPECT_NE(draw(ui, c.scene, c.uploads), reference) << c.what;
        // Drawing the reference scene again must give the first signature back, so a signature
        // depends only on the current frame.
        EXPECT_EQ(draw(ui, Scene{}), reference) << "back after " << c.what;
    }
}

TEST(DrawSignature, TheBackgroundOfTheLookCounts) {
    HeadlessImGui ui;
    const DrawSignature light = draw(ui, Scene{});
    ui.set_dark(true);
    EXPECT_NE(draw(ui, Scene{}), light);
}

}  // namespace
