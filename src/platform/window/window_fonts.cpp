#include "platform/window/window_fonts.hpp"

#include <imgui_freetype.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/window/window_font_file.hpp"

namespace {

const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2022, 0x2022, 0};

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// TrueType and OpenType files, single or collections, start with one of these tags. The toolkit
// asserts on data it takes for too short to be a font, so nothing else reaches it.
bool can_be_font(const std::vector<char>& data) {
    constexpr std::size_t SMALLEST_FONT = 101;
    if (data.size() < SMALLEST_FONT) return false;
    const std::string_view tag(data.data(), 4);
    return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" ||
           tag == "ttcf";
}

// The atlas frees the data it owns with ImGui's allocator, so each font gets its own copy.
ImFont* add_font(ImFontAtlas& atlas, const std::vector<char>& data, float size) {
    void* copy = ImGui::MemAlloc(data.size());
    std::memcpy(copy, data.data(), data.size());
    return atlas.AddFontFromMemoryTTF(copy, static_cast<int>(data.size()), size, nullptr,
                                      GLYPH_RANGES);
}

WindowFonts add_built_in_fonts(ImFontAtlas& atlas) {
    ImFontConfig body;
    body.SizePixels = BODY_FONT_SIZE;
    ImFontConfig heading;
    heading.SizePixels = HEADING_FONT_SIZE;
    WindowFonts fonts{atlas.AddFontDefault(&body), atlas.AddFontDefault(&heading), false};
    atlas.Build();
    return fonts;
}

}  // namespace

const ImWchar* window_glyph_ranges() { return GLYPH_RANGES; }

WindowFonts add_window_fonts(ImFontAtlas& atlas, const std::optional<std::string>& font_file) {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    const std::vector<char> data = font_file ? read_file(*font_file) : std::vector<char>();
    if (can_be_font(data)) {
        WindowFonts fonts{add_font(atlas, data, BODY_FONT_SIZE),
                          add_font(atlas, data, HEADING_FONT_SIZE), true};
        if (atlas.Build()) return fonts;
        atlas.Clear();
    }
    return add_built_in_fonts(atlas);
}

WindowFonts add_window_fonts(ImFontAtlas& atlas) {
    return add_window_fonts(atlas, find_sans_serif_font_file());
}
