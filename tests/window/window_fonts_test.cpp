/*
 * Tests the window's font setup. It checks that fontconfig finds a regular .ttf sans-serif file
 * and that window_glyph_ranges covers the key pool, the listed non-ASCII characters and all of
 * Latin-1. It checks that add_window_fonts loads body and heading sizes with a glyph for each of
 * those characters. It also checks that a broken, missing or absent font file falls back to the
 * built-in font with the atlas still built. program_characters, ranges_contain and file_start are
 * helpers that feed these checks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module/key_state_manager.hpp"
#include "platform/window/window_font_file.hpp"
#include "platform/window/window_fonts.hpp"
#include "support/temporary_directory.hpp"

namespace {

// Every character beyond ASCII in the program's texts, and the whole key pool.
std::vector<char32_t> program_characters() {
    std::vector<char32_t> characters(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end());
    // The U"" literal's array ends in a zero character, which the check skips.
    for (char32_t c : U"äöüÄÖÜß§•") {
        if (c != 0) characters.push_back(c);
    }
    return characters;
}

// ranges is a zero-terminated list of inclusive first/last pairs walked two at a time; for
// example, the pair 0x20 to 0xFF contains 0xE4.
bool ranges_contain(const ImWchar* ranges, char32_t c) {
    for (; ranges[0] != 0; ranges += 2) {
        if (c >= ranges[0] && c <= ranges[1]) return true;
    }
    return false;
}

TEST(WindowFonts, FontconfigFindsAReadableTrueTypeFile) {
    const auto file = find_sans_serif_font_file();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*file)) << *file;
    EXPECT_EQ(std::filesystem::path(*file).extension(), ".ttf") << *file;
}

TEST(WindowFonts, GlyphRangesHoldLatin1AndTheBullet) {
    for (char32_t c : program_characters()) {
        EXPECT_TRUE(ranges_contain(window_glyph_ranges(), c)) << static_cast<unsigned>(c);
    }
    // Checks every code point from space to 0xFF, beyond the ones the program uses.
    for (char32_t c = 0x20; c <= 0xFF; ++c) EXPECT_TRUE(ranges_contain(window_glyph_ranges(), c));
}

TEST(WindowFonts, BothSizesHaveAGlyphForEveryProgramCharacter) {
    ImFontAtlas atlas;
    const WindowFonts fonts = add_window_fonts(atlas);
    // The glyph checks below need the fonts to come from the found file; FindGlyphNoFallback must
    // then find every program character in both sizes.
    ASSERT_TRUE(fonts.from_file);
    EXPECT_EQ(fonts.body->FontSize, BODY_FONT_SIZE);
    EXPECT_EQ(fonts.heading->FontSize, HEADING_FONT_SIZE);
    // The body font must be first in the atlas, which ImGui uses as the default font when none is
    // set.
    EXPECT_EQ(atlas.Fonts[0], fonts.body);
    for (const ImFont* font : {fonts.body, fonts.heading}) {
        for (char32_t c : program_characters()) {
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << static_cast<unsigned>(c) << " at " << font->FontSize;
        }
    }
}

// Reads up to bytes from the start of path; gcount trims the string when the file is shorter, and
// an unreadable file gives an empty string.
std::string file_start(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// Fallback checks: from_file false, both fonts present, heading at its size, body able to draw
// 'a', and the atlas already built.
void expect_built_in_fonts(const ImFontAtlas& atlas, const WindowFonts& fonts) {
    EXPECT_FALSE(fonts.from_file);
    ASSERT_NE(fonts.body, nullptr);
    ASSERT_NE(fonts.heading, nullptr);
    EXPECT_EQ(fonts.heading->FontSize, HEADING_FONT_SIZE);
    EXPECT_NE(fonts.body->FindGlyphNoFallback('a'), nullptr);
    EXPECT_TRUE(atlas.IsBuilt());
}

TEST(WindowFonts, UnreadableOrMissingFileFallsBackToTheBuiltInFont) {
    const auto real_font = find_sans_serif_font_file();
    ASSERT_TRUE(real_font.has_value());
    struct FileCase {
        const char* what;
        std::string content;
    };
    // Short data made the toolkit abort instead of falling back.
    const FileCase cases[] = {
        {"text", "this is no font"},
        {"an empty file", ""},
        {"a font cut after its first 64 bytes", file_start(*real_font, 64)},
        {"a font cut after its first 200 bytes", file_start(*real_font, 200)},
        {"4 KiB of text", std::string(4096, 'x')},
    };
    TemporaryDirectory directory;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = directory.path() / "font.ttf";
        // The temporary stream is destroyed at the end of this statement, so the content is
        // flushed and closed before add_window_fonts reads it; each case overwrites the same file.
        std::ofstream(file, std::ios::binary) << c.content;
        ImFontAtlas atlas;
        expect_built_in_fonts(atlas, add_window_fonts(atlas, file.string()));
    }
    // A path that does not exist and no path at all must both fall back as well.
    for (const std::optional<std::string>& file :
         {std::optional<std::string>("/nonexistent/font.ttf"), std::optional<std::string>()}) {
        SCOPED_TRACE(file.value_or("no file"));
        ImFontAtlas atlas;
        expect_built_in_fonts(atlas, add_window_fonts(atlas, file));
    }
}

}  // namespace
