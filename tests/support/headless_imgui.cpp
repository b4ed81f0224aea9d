#include "support/headless_imgui.hpp"

#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <utility>

#include "platform/window/window_wake_channel.hpp"

namespace {

// Marks the font atlas in draw commands; the fake uploader's ids are small numbers.
char ATLAS_TEXTURE_MARK;

struct SharedFonts {
    ImFontAtlas atlas;
    WindowFonts fonts;
    SharedFonts() {
        fonts = add_window_fonts(atlas);
        atlas.SetTexID(&ATLAS_TEXTURE_MARK);
    }
};

// Built once per process: FreeType takes a while, and every context can share one atlas.
SharedFonts& shared_fonts() {
    static SharedFonts fonts;
    return fonts;
}

struct GlyphRef {
    const ImFont* font;
    const ImFontGlyph* glyph;
};

std::map<std::pair<float, float>, GlyphRef> glyphs_by_uv() {
    std::map<std::pair<float, float>, GlyphRef> glyphs;
    for (const ImFont* font : shared_fonts().atlas.Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) glyphs[{glyph.U0, glyph.V0}] = GlyphRef{font, &glyph};
        }
    }
    return glyphs;
}

void append_utf8(std::string& out, unsigned int codepoint) {
    char buffer[5] = {};
    ImTextCharToUtf8(buffer, codepoint);
    out += buffer;
}

// Glyph quads of one draw command joined into runs, with blanks put back where the pen moved
// on by whole space widths.
class TextCollector {
  public:
    explicit TextCollector(std::vector<DrawnText>& out) : out_(out) {}
    ~TextCollector() { flush(); }

    void add(const GlyphRef& ref, const ImDrawVert& top_left, const ImDrawVert& bottom_right) {
        const ImFontGlyph& glyph = *ref.glyph;
        const float scale = glyph.X1 > glyph.X0
                                ? (bottom_right.pos.x - top_left.pos.x) / (glyph.X1 - glyph.X0)
                                : 1.0f;
        const float pen = top_left.pos.x - glyph.X0 * scale;
        const float top = top_left.pos.y - glyph.Y0 * scale;
        if (!continues(ref.font, top_left.col, top, pen, scale)) {
            flush();
            current_ = DrawnText{
                "", {{pen, top}, {pen, top + ref.font->FontSize * scale}}, top_left.col, ref.font};
            has_current_ = true;
            scale_ = scale;
        }
        append_utf8(current_.text, glyph.Codepoint);
        current_.rect.max.x = pen + glyph.AdvanceX * scale;
    }

    void flush() {
        if (has_current_) out_.push_back(std::move(current_));
        has_current_ = false;
    }

  private:
    bool continues(const ImFont* font, ImU32 color, float top, float pen, float scale) {
        if (!has_current_ || current_.font != font || current_.color != color ||
            std::fabs(scale - scale_) > 0.01f || std::fabs(top - current_.rect.min.y) > 0.5f) {
            return false;
        }
        const float gap = pen - current_.rect.max.x;
        if (std::fabs(gap) < 0.05f) return true;
        const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
        if (!space || space->AdvanceX <= 0) return false;
        const float spaces = gap / (space->AdvanceX * scale);
        const float whole = std::round(spaces);
        if (whole < 1 || std::fabs(spaces - whole) > 0.01f) return false;
        current_.text.append(static_cast<std::size_t>(whole), ' ');
        return true;
    }

    std::vector<DrawnText>& out_;
    // Not an optional: GCC 12 at -O3 takes an engaged optional's string for uninitialised.
    DrawnText current_;
    bool has_current_ = false;
    float scale_ = 1.0f;
};

void collect_texts(const ImDrawList& list,
                   const std::map<std::pair<float, float>, GlyphRef>& glyphs,
                   std::vector<DrawnText>& out) {
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback || command.TextureId != &ATLAS_TEXTURE_MARK) continue;
        TextCollector collector(out);
        const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
        const unsigned int count = command.ElemCount;
        // A glyph is one quad of two triangles; other shapes are walked past a triangle at a time.
        for (unsigned int i = 0; i + 3 <= count;) {
            const unsigned int a = indices[i];
            const bool quad = i + 6 <= count && indices[i + 1] == a + 1 &&
                              indices[i + 2] == a + 2 && indices[i + 3] == a &&
                              indices[i + 4] == a + 2 && indices[i + 5] == a + 3;
            if (!quad) {
                i += 3;
                continue;
            }
            const ImDrawVert& top_left = list.VtxBuffer[command.VtxOffset + a];
            const ImDrawVert& bottom_right = list.VtxBuffer[command.VtxOffset + a + 2];
            const auto found = glyphs.find({top_left.uv.x, top_left.uv.y});
            if (found != glyphs.end() && bottom_right.uv.x == found->second.glyph->U1 &&
                bottom_right.uv.y == found->second.glyph->V1) {
                collector.add(found->second, top_left, bottom_right);
            }
            i += 6;
        }
    }
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

// The mouse as it is when the frame starts. From 1.87 the toolkit takes input as queued events;
// the queue keeps changes only, here at most one per button and frame, so each takes effect in
// this frame as the direct writes of 1.86 do.
void HeadlessImGui::feed_mouse(ImGuiIO& io) const {
#if IMGUI_VERSION_NUM >= 18700
    io.AddMousePosEvent(mouse_.x, mouse_.y);
    for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
        io.AddMouseButtonEvent(button, mouse_down_[button]);
    }
#else
    io.MousePos = mouse_;
    for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
        io.MouseDown[button] = mouse_down_[button];
    }
#endif
}

HeadlessImGui::HeadlessImGui(ImVec2 display_size)
    : context_(ImGui::CreateContext(&shared_fonts().atlas)),
      repaint_channel_(std::make_shared<WakeChannel>([count = repaint_wakeups_] { ++*count; })),
      repaint_(repaint_channel_) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display_size;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::StyleColorsLight();
}

HeadlessImGui::~HeadlessImGui() {
    ImGui::SetCurrentContext(context_);
    ImGui::DestroyContext(context_);
}

void HeadlessImGui::frame(const Body& body) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    feed_mouse(io);
    const std::vector<KeyDown> keys = std::exchange(pending_keys_, {});
    repaint_channel_->rearm();

    ImGui::NewFrame();
    try {
        body(FrameContext{keys, dark_, shared_fonts().fonts.body, shared_fonts().fonts.heading,
                          textures_, repaint_});
    } catch (...) {
        // Leave the context usable: close what the body left open, then finish the frame.
        ImGui::ErrorCheckEndFrameRecover(nullptr);
        ImGui::Render();
        throw;
    }
    ImGui::Render();
}

void HeadlessImGui::frames(int count, const Body& body) {
    for (int i = 0; i < count; ++i) frame(body);
}

void HeadlessImGui::move_mouse(ImVec2 position) { mouse_ = position; }
void HeadlessImGui::press_mouse(ImGuiMouseButton button) { mouse_down_[button] = true; }
void HeadlessImGui::release_mouse(ImGuiMouseButton button) { mouse_down_[button] = false; }

void HeadlessImGui::click(ImVec2 position, const Body& body) {
    move_mouse(position);
    // Dear ImGui 1.90 drops a press in the frame after a window's first one, and a window may
    // first appear in this very frame; a real window has drawn many frames by a user's click.
    frames(2, body);
    press_mouse();
    frame(body);
    release_mouse();
    frame(body);
}

void HeadlessImGui::key_down(KeyDown key) { pending_keys_.push_back(key); }

void HeadlessImGui::set_dark(bool dark) {
    ImGui::SetCurrentContext(context_);
    dark_ = dark;
    if (dark) {
        ImGui::StyleColorsDark();
    } else {
        ImGui::StyleColorsLight();
    }
}

std::optional<ScreenRect> HeadlessImGui::window_rect(const std::string& name) const {
    ImGui::SetCurrentContext(context_);
    const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    if (!window) return std::nullopt;
    return ScreenRect{window->Pos,
                      {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}};
}

std::vector<DrawnText> HeadlessImGui::drawn_texts() const {
    ImGui::SetCurrentContext(context_);
    std::vector<DrawnText> texts;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return texts;
    const auto glyphs = glyphs_by_uv();
    for (int i = 0; i < data->CmdListsCount; ++i) collect_texts(*data->CmdLists[i], glyphs, texts);
    return texts;
}

std::optional<DrawnText> HeadlessImGui::find_text(std::string_view text) const {
    const std::string_view wanted = trim_blanks(text);
    for (DrawnText& drawn : drawn_texts()) {
        if (trim_blanks(drawn.text) == wanted) return std::move(drawn);
    }
    return std::nullopt;
}

const WindowFonts& HeadlessImGui::fonts() const { return shared_fonts().fonts; }

CreationContext HeadlessImGui::creation_context() {
    return CreationContext{repaint_, wake_up_, textures_};
}
