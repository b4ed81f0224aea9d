/*
 * Drives the start screen through a headless ImGui. Each test runs one or more frames, finds the
 * drawn text and the images drawn with a given texture in the draw data, and checks where they lie
 * against the column the page was drawn in. show_start_screen loads its own pictures and caches
 * them per drawing thread, so those tests run on a new thread. draw_start_screen takes prepared
 * pictures, which pictures_from uploads straight into the fake uploader. CURRENT_LANGUAGE is
 * global, and the fixture restores it after each test.
 */
#include "ui/start_screen.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "module/i18n.hpp"
#include "support/headless_imgui.hpp"

namespace {

const ImVec2 DISPLAY = {800, 600};

// Where the page's column lies in the central panel of the test window.
struct ColumnRect {
    ImVec2 top_left;
    ImVec2 bottom_right;
};

// Draws `page` inside a central panel that fills the display, like the frame update does.
HeadlessImGui::Body in_central_panel(ColumnRect& column,
                                     std::function<void(const FrameContext&)> page) {
    // The lambda holds column by reference, so the caller's ColumnRect must outlive the body. It
    // records the cursor position and the available region before the page draws, and that
    // rectangle is the column every expectation measures against.
    return [&column, page = std::move(page)](const FrameContext& frame) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(DISPLAY);
        ImGui::Begin("central", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings);
        const ImVec2 top_left = ImGui::GetCursorScreenPos();
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        column = {top_left, {top_left.x + avail.x, top_left.y + avail.y}};
        page(frame);
        ImGui::End();
    };
}

// The rectangles drawn with one texture in the last frame.
std::vector<ScreenRect> drawn_images(ImTextureID texture) {
    std::vector<ScreenRect> rects;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback || command.TextureId != texture) continue;
            // Starting from FLT_MAX and -FLT_MAX lets the first vertex set both corners. Later
            // vertices, reached through the command's indices, only widen the box.
            ScreenRect rect{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
            for (unsigned int i = 0; i < command.ElemCount; ++i) {
                const ImVec2 p =
                    list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + i]].pos;
                rect.min = {std::min(rect.min.x, p.x), std::min(rect.min.y, p.y)};
                rect.max = {std::max(rect.max.x, p.x), std::max(rect.max.y, p.y)};
            }
            rects.push_back(rect);
        }
    }
    return rects;
}

// Texture ids are taken as the upload's position plus one, so no upload has id zero. The first
// upload with the name wins, and nullptr comes back when the name was never uploaded.
ImTextureID id_of_upload(const FakeTextureUploader& textures, const std::string& name) {
    for (std::size_t i = 0; i < textures.uploads().size(); ++i) {
        if (textures.uploads()[i].name == name) return reinterpret_cast<ImTextureID>(i + 1);
    }
    return nullptr;
}

// The page's caches belong to the thread that draws; a fresh thread starts with empty ones.
void on_fresh_ui_thread(const std::function<void()>& test) {
    // join blocks until the test body has finished, so the test ends only after all its
    // expectations have run.
    std::thread thread(test);
    thread.join();
}

class StartScreenTest : public testing::Test {
  protected:
    void TearDown() override { CURRENT_LANGUAGE = saved_language_; }

  private:
    // Read when the fixture is constructed, before the test body changes the language.
    Language saved_language_ = CURRENT_LANGUAGE;
};

struct StatusCase {
    bool connected;
    bool plates_known;
    Language language;
    const char* text;
    const char* picture;  // texture name drawn at the foot
};

void PrintTo(const StatusCase& status, std::ostream* out) {
    *out << (status.connected ? "connected" : "not connected")
         << (status.plates_known ? ", plates known, " : ", no plate known, ")
         << language_json_name(status.language);
}

class StartScreenStatusTest : public StartScreenTest,
                              public testing::WithParamInterface<StatusCase> {};

TEST_P(StartScreenStatusTest, ShowsTheStatusTextAndPictureOfTheCase) {
    const StatusCase c = GetParam();
    CURRENT_LANGUAGE = c.language;
    on_fresh_ui_thread([&] {
        HeadlessImGui ui(DISPLAY);
        ColumnRect column;
        ui.frame(in_central_panel(column, [&](const FrameContext& frame) {
            show_start_screen(frame, c.connected, c.plates_known);
        }));

        // The text must use the heading font, and text and picture must be centred in the column
        // to within 1 point. The picture must sit on the column's bottom edge and start below the
        // text.
        const auto text = ui.find_text(c.text);
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(text->font, ui.fonts().heading);
        EXPECT_NEAR(text->rect.center().x, (column.top_left.x + column.bottom_right.x) / 2, 1);

        const auto pictures = drawn_images(id_of_upload(ui.textures(), c.picture));
        ASSERT_EQ(pictures.size(), 1u) << c.picture;
        EXPECT_EQ(pictures[0].max.y, column.bottom_right.y) << "at the foot of the column";
        EXPECT_NEAR(pictures[0].center().x, (column.top_left.x + column.bottom_right.x) / 2, 1);
        EXPECT_GE(pictures[0].min.y, text->rect.max.y);
    });
}

// Without a connection, the receiver text and picture show whatever plates_known is. When
// connected, plates_known chooses between the power-up text and the start text, both shown with
// the plug.
INSTANTIATE_TEST_SUITE_P(
    ByConnectionPlatesAndLanguage, StartScreenStatusTest,
    testing::Values(StatusCase{false, false, Language::German, "Bitte USB Empfänger einstecken...",
                               "usb_light_theme"},
                    StatusCase{false, true, Language::German, "Bitte USB Empfänger einstecken...",
                               "usb_light_theme"},
                    StatusCase{true, false, Language::German,
                               "TREADgrid mit Strom versorgen und betreten...", "plug_light_theme"},
                    StatusCase{true, true, Language::German, "Start mit TREADgrid Connect!",
                               "plug_light_theme"},
                    StatusCase{false, true, Language::English, "Please insert USB receiver...",
                               "usb_light_theme"},
                    StatusCase{true, false, Language::English,
                               "Power up TREADgrid and step on it...", "plug_light_theme"},
                    StatusCase{true, true, Language::English, "Start with TREADgrid Connect!",
                               "plug_light_theme"}));

TEST_F(StartScreenTest, LogoStandsCentredBelowTheSpaceAndTheTextBelowIt) {
    CURRENT_LANGUAGE = Language::English;
    on_fresh_ui_thread([&] {
        HeadlessImGui ui(DISPLAY);
        ColumnRect column;
        ui.frame(in_central_panel(
            column, [](const FrameContext& frame) { show_start_screen(frame, false, false); }));

        const auto logos =
            drawn_images(id_of_upload(ui.textures(), "treadgrid_colored_logo_light_theme"));
        ASSERT_EQ(logos.size(), 1u);
        // The logo's top is 100 points below the column's top, and it is drawn at its texture size
        // of 227x130.
        EXPECT_EQ(logos[0].min.y, column.top_left.y + 100);
        EXPECT_EQ(logos[0].width(), 227);
        EXPECT_EQ(logos[0].height(), 130);
        EXPECT_NEAR(logos[0].center().x, (column.top_left.x + column.bottom_right.x) / 2, 1);

        const auto text = ui.find_text("Please insert USB receiver...");
        ASSERT_TRUE(text.has_value());
        // The text starts 20 points under the logo, with a margin of at most one item spacing
        // more.
        EXPECT_GE(text->rect.min.y, logos[0].max.y + 20);
        EXPECT_LE(text->rect.min.y, logos[0].max.y + 20 + ImGui::GetStyle().ItemSpacing.y);
    });
}

TEST_F(StartScreenTest, PicturesAreUploadedOnceAndFollowTheLook) {
    on_fresh_ui_thread([&] {
        HeadlessImGui ui(DISPLAY);
        ColumnRect column;
        const auto body = in_central_panel(
            column, [](const FrameContext& frame) { show_start_screen(frame, false, false); });
        // Three frames yield only three uploads, since each picture is uploaded once and then
        // reused. The plug is uploaded even though only the receiver is shown.
        ui.frames(3, body);
        const auto& uploads = ui.textures().uploads();
        ASSERT_EQ(uploads.size(), 3u);
        EXPECT_EQ(uploads[0].name, "treadgrid_colored_logo_light_theme");
        EXPECT_EQ(uploads[1].name, "plug_light_theme");
        EXPECT_EQ(uploads[2].name, "usb_light_theme");
        EXPECT_EQ(uploads[0].width, 227);
        EXPECT_EQ(uploads[0].height, 130);
        EXPECT_EQ(uploads[1].width, 80);
        EXPECT_EQ(uploads[1].height, 131);
        EXPECT_EQ(uploads[2].width, 64);
        EXPECT_EQ(uploads[2].height, 160);

        // After the switch to dark, each picture is loaded once in the new look, and the light
        // textures, no longer held, are freed.
        ui.set_dark(true);
        ui.frames(2, body);
        ASSERT_EQ(uploads.size(), 6u);
        EXPECT_EQ(uploads[3].name, "treadgrid_colored_logo_dark_theme");
        EXPECT_EQ(uploads[4].name, "plug_dark_theme");
        EXPECT_EQ(uploads[5].name, "usb_dark_theme");
        EXPECT_EQ(ui.textures().alive_count(), 3) << "the light textures are freed";
        EXPECT_EQ(drawn_images(id_of_upload(ui.textures(), "usb_dark_theme")).size(), 1u);
    });
}

// Textures of the stated sizes for the pictures the test leaves in.
StartScreenPictures pictures_from(FakeTextureUploader& textures, bool logo, bool plug, bool usb) {
    const auto texture = [&](const char* name, int width, int height, bool present) {
        std::optional<TextureHandle> handle;
        if (present) {
            handle = textures.upload(
                name, width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255));
        }
        return handle;
    };
    return {texture("logo", 227, 130, logo), texture("plug", 80, 131, plug),
            texture("usb", 64, 160, usb)};
}

TEST_F(StartScreenTest, WithoutTheLogoTheTextStands120PointsBelowTheTop) {
    CURRENT_LANGUAGE = Language::German;
    HeadlessImGui ui(DISPLAY);
    const StartScreenPictures pictures = pictures_from(ui.textures(), false, true, true);
    ColumnRect column;
    ui.frame(in_central_panel(column, [&](const FrameContext& frame) {
        // draw_start_screen is handed its pictures, so this runs on the test thread without a
        // fresh one.
        draw_start_screen(frame, false, false, pictures);
    }));
    const auto text = ui.find_text("Bitte USB Empfänger einstecken...");
    ASSERT_TRUE(text.has_value());
    // Without the logo, the text starts 120 points below the column's top.
    EXPECT_EQ(text->rect.min.y, column.top_left.y + 120);
}

struct PictureCase {
    bool connected;
    bool plug_present;
    bool usb_present;
    const char* drawn;  // nullptr: nothing at the foot
};

void PrintTo(const PictureCase& picture, std::ostream* out) {
    *out << (picture.connected ? "connected" : "not connected")
         << ", pictures at hand:" << (picture.plug_present ? " plug" : "")
         << (picture.usb_present ? " usb" : "")
         << (picture.plug_present || picture.usb_present ? "" : " none");
}

class StatusPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(StatusPictureTest, DrawsTheReceiverWhileMissingElseThePlug) {
    const PictureCase c = GetParam();
    HeadlessImGui ui(DISPLAY);
    const StartScreenPictures pictures =
        pictures_from(ui.textures(), true, c.plug_present, c.usb_present);
    ColumnRect column;
    ui.frame(in_central_panel(column, [&](const FrameContext& frame) {
        draw_start_screen(frame, c.connected, true, pictures);
    }));

    const auto plug = drawn_images(id_of_upload(ui.textures(), "plug"));
    const auto usb = drawn_images(id_of_upload(ui.textures(), "usb"));
    // nullptr becomes an empty view, so the counts below both come out as zero.
    const std::string_view drawn = c.drawn ? c.drawn : "";
    EXPECT_EQ(usb.size(), drawn == "usb" ? 1u : 0u);
    EXPECT_EQ(plug.size(), drawn == "plug" ? 1u : 0u);
    for (const ScreenRect& rect : usb) {
        EXPECT_EQ(rect.max.y, column.bottom_right.y);
        EXPECT_EQ(rect.height(), 160);
    }
    for (const ScreenRect& rect : plug) {
        EXPECT_EQ(rect.max.y, column.bottom_right.y);
        EXPECT_EQ(rect.height(), 131);
    }
}

// The receiver is shown only while disconnected and with its picture at hand. Otherwise the plug
// is shown if it is at hand, and nothing is shown if not, even when the receiver picture exists.
INSTANTIATE_TEST_SUITE_P(ByConnectionAndPresence, StatusPictureTest,
                         testing::Values(PictureCase{false, true, true, "usb"},
                                         PictureCase{true, true, true, "plug"},
                                         PictureCase{false, true, false, "plug"},
                                         PictureCase{true, false, true, nullptr},
                                         PictureCase{false, false, false, nullptr}));

TEST_F(StartScreenTest, StatusPictureStaysBelowTheTextWhenTheColumnIsTooShort) {
    CURRENT_LANGUAGE = Language::English;
    // The logo ends about 230 points down and the text starts about 20 points later, so a 160-high
    // picture cannot end at the foot of a 300-high window. It must still start below the text.
    HeadlessImGui ui({800, 300});
    const StartScreenPictures pictures = pictures_from(ui.textures(), true, true, true);
    ColumnRect column;
    ui.frame([&](const FrameContext& frame) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({800, 300});
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
        column.top_left = ImGui::GetCursorScreenPos();
        draw_start_screen(frame, false, false, pictures);
        ImGui::End();
    });
    const auto text = ui.find_text("Please insert USB receiver...");
    const auto usb = drawn_images(id_of_upload(ui.textures(), "usb"));
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_GE(usb[0].min.y, text->rect.max.y);
}

}  // namespace
