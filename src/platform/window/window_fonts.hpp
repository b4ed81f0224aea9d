#pragma once
// The window's fonts: the body text and the 18-point headings, shared by the window runner and
// the headless tests so that both lay out text alike.

#include <imgui.h>

#include <optional>
#include <string>

inline constexpr float BODY_FONT_SIZE = 14.0f;
inline constexpr float HEADING_FONT_SIZE = 18.0f;

struct WindowFonts {
    ImFont* body = nullptr;  // also the atlas's default font
    ImFont* heading = nullptr;
    bool from_file = false;  // false: the built-in font, which lacks the bullet
};

// Latin-1 and the bullet U+2022: every character of the texts and the key pool.
const ImWchar* window_glyph_ranges();

// Adds both fonts to an empty atlas and builds it with FreeType. Falls back to the built-in
// font when the file is missing or unreadable.
WindowFonts add_window_fonts(ImFontAtlas& atlas, const std::optional<std::string>& font_file);

// As above, with the system's sans-serif font.
WindowFonts add_window_fonts(ImFontAtlas& atlas);
