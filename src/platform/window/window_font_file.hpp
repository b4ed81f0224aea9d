#pragma once
// Finds the sans-serif TrueType font file the window draws its text with.

#include <optional>
#include <string>

// Empty when the system offers no readable TrueType sans-serif font.
std::optional<std::string> find_sans_serif_font_file();
