#pragma once
// UTF-8 for single characters: keys are Unicode scalar values, texts are UTF-8.

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 encoding of a scalar value; a surrogate or a value above U+10FFFF gives U+FFFD.
std::string utf8_encode(char32_t scalar);

// The first character of a UTF-8 text, or none when the text is empty or does not begin with a
// well-formed encoding (truncated, overlong, surrogate, above U+10FFFF).
std::optional<char32_t> first_scalar(std::string_view text);
