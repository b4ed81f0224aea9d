#include "platform/system_language.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// Length of the UTF-8 sequence at the start of text, or 0 when it is not a well-formed one
// (overlong forms, surrogates and values above U+10FFFF are not).
std::size_t sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const auto continuation = [&](std::size_t i, std::uint8_t low = 0x80,
                                  std::uint8_t high = 0xBF) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

char32_t decode(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(sequence[i]) & 0xFF; };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
                   (byte(3) & 0x3F);
    }
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

bool locale_variable_names_english(std::optional<std::string_view> value) {
    return value && is_valid_utf8(*value) && value->substr(0, 2) == "en";
}

bool echoed_lang_names_english(std::string_view output) {
    if (!is_valid_utf8(output)) return false;
    // No character outside ASCII lower-cases to "e" or "n", so lower-casing ASCII letters alone
    // gives the same answer as full Unicode lower-casing.
    for (std::size_t i = 0; i + 1 < output.size(); ++i) {
        const bool e = output[i] == 'e' || output[i] == 'E';
        const bool n = output[i + 1] == 'n' || output[i + 1] == 'N';
        if (e && n) return true;
    }
    return false;
}

bool culture_name_names_english(std::string_view output) {
    if (!is_valid_utf8(output)) return false;
    // Trailing white space cannot change what the trimmed text begins with.
    while (!output.empty()) {
        const std::size_t length = sequence_length(output);
        if (!is_white_space(decode(output.substr(0, length)))) break;
        output.remove_prefix(length);
    }
    return output.substr(0, 2) == "en";
}
