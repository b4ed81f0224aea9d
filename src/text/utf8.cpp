/*
 * Encodes one Unicode scalar as UTF-8, and decodes or validates UTF-8 text. scalar_at is the one
 * decoder, and first_scalar and is_valid_utf8 build on it.
 */
#include "text/utf8.hpp"

namespace {

bool is_scalar(char32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

}  // namespace

std::string utf8_encode(char32_t scalar) {
    // Surrogates and values above U+10FFFF are encoded as U+FFFD instead, the three bytes EF BF
    // BD.
    if (!is_scalar(scalar)) scalar = U'\uFFFD';
    std::string out;
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        // For U+00E9, 0xC0|3 gives C3 and 0x80|0x29 gives A9.
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
    return out;
}

std::optional<DecodedScalar> scalar_at(std::string_view text, std::size_t position) {
    if (position >= text.size()) return std::nullopt;
    text.remove_prefix(position);
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        return DecodedScalar{lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A lone continuation byte (10xxxxxx) or a lead byte from F8 to FF is invalid.
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is rejected rather than read past.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        // Each following byte must be 10xxxxxx, and its six low bits are appended.
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms and encoded surrogates. For example, C0 80 decodes to 0, below the
    // two-byte minimum 0x80.
    if (value < smallest || !is_scalar(value)) return std::nullopt;
    return DecodedScalar{value, length};
}

std::optional<char32_t> first_scalar(std::string_view text) {
    if (auto scalar = scalar_at(text, 0)) return scalar->value;
    return std::nullopt;
}

bool is_valid_utf8(std::string_view text) {
    // Empty text is valid, and the first bad sequence ends the scan.
    for (std::size_t position = 0; position < text.size();) {
        const auto scalar = scalar_at(text, position);
        if (!scalar) return false;
        position += scalar->length;
    }
    return true;
}
