#pragma once
// A decoded picture as 8-bit RGBA pixels with straight alpha, rows from top to bottom.

#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};
