#pragma once
// UTF-8 for the whole program: keys are Unicode scalar values, texts are UTF-8. It depends on
// nothing else of the program, so every layer may use it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The UTF-8 encoding of a scalar value; a surrogate or a value above U+10FFFF gives U+FFFD.
std::string utf8_encode(char32_t scalar);

struct DecodedScalar {
    char32_t value;
    std::size_t length;  // bytes of its encoding
};

// The scalar whose encoding begins at `position`, or none when no well-formed encoding begins
// there (a lone continuation byte, a cut-short, overlong or unused lead, a surrogate, a value
// above U+10FFFF). The one definition of well-formed that the functions below share.
std::optional<DecodedScalar> scalar_at(std::string_view text, std::size_t position);

// The first character of a UTF-8 text, or none when the text is empty or does not begin with a
// well-formed encoding.
std::optional<char32_t> first_scalar(std::string_view text);

// True when the whole text is a sequence of well-formed encodings.
bool is_valid_utf8(std::string_view text);
