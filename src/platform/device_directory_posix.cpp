/*
 * Looks through one directory and returns the path of the first entry, in readdir's order, whose
 * name is valid UTF-8 and contains any of the given patterns. Gives none when no entry matches or
 * the directory cannot be opened.
 */
#include "platform/device_directory.hpp"

#include <dirent.h>

#include <cstdint>
#include <memory>

namespace {

// Rejects stray continuation bytes, the leads C0, C1 and F5 to FF, truncation, overlong forms,
// surrogates and values above U+10FFFF. For E2 82 AC the lead gives length 3 and scalar 2, then (2
// << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t scalar = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            scalar = (scalar << 6) | (next & 0x3Fu);
        }
        // A two-byte overlong needs lead C0 or C1, which the branches above already reject.
        bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
        bool surrogate = scalar >= 0xD800 && scalar <= 0xDFFF;
        if (overlong || surrogate || scalar > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> first_entry_containing(const std::string& directory,
                                                  std::span<const std::string_view> patterns) {
    // The deleter closes the listing on every return, including the early one on a match.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view name = entry->d_name;
        if (!is_valid_utf8(name)) continue;
        for (std::string_view pattern : patterns) {
            if (name.find(pattern) != std::string_view::npos) {
                // Only the first matching name counts; later entries are never read.
                return directory + "/" + std::string(name);
            }
        }
    }
    return std::nullopt;
}
