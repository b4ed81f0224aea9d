#include "platform/desktop/system_language.hpp"

#include <cstddef>

#include "text/utf8.hpp"

namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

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
    // Trailing white space cannot change what the trimmed text begins with. The text is valid,
    // so a scalar begins wherever the loop stands.
    while (!output.empty()) {
        const auto scalar = scalar_at(output, 0);
        if (!is_white_space(scalar->value)) break;
        output.remove_prefix(scalar->length);
    }
    return output.substr(0, 2) == "en";
}
