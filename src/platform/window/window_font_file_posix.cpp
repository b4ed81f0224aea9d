/*
 * Asks fontconfig for regular, upright sans-serif TrueType fonts in order of preference. It
 * returns the path of the first one whose character set covers the program's extra characters, or
 * else the first TrueType file seen. The pattern and font-set handles are held by unique_ptrs with
 * fontconfig's destroy calls, so every early return frees them.
 */
#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/window/window_font_file.hpp"

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// The characters beyond ASCII that the program's texts and keys use.
bool covers_program_texts(FcPattern* font) {
    FcCharSet* charset = nullptr;
    // A font without a charset entry counts as not covering the texts.
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
    for (FcChar32 character : {0x00E4, 0x00F6, 0x00FC, 0x00DF, 0x00A7, 0x2022}) {
        if (!FcCharSetHasChar(charset, character)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> find_sans_serif_font_file() {
    if (!FcInit()) return std::nullopt;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // Fontconfig also lists Type 1 fonts, which the font rasteriser here cannot read.
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    // Configuration and default substitution fill in the pattern's remaining properties, as
    // fontconfig needs before matching.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!fonts) return std::nullopt;

    std::optional<std::string> fallback;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        // The sorted set is not filtered by the pattern, so each entry's format is checked, and
        // entries without a file path are skipped.
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            std::string(reinterpret_cast<const char*>(format)) != "TrueType" ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        std::string path(reinterpret_cast<const char*>(file));
        if (covers_program_texts(font)) return path;
        // Only the first, best-ranked TrueType path is kept as the fallback.
        if (!fallback) fallback = path;
    }
    return fallback;
}
