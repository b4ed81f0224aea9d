#pragma once
// Bytes as lower-case hexadecimal text, two digits each, as the raw-data log and the Wine COM-port
// helper write them.

#include <cstdint>
#include <span>
#include <string>

inline std::string hex_text(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}
